// The error description carried by every published error object: one TQError
// element per line, outermost first; and the operations that compose and
// publish it on an activity.
#pragma once

#include "sourceposition.h"
#include "textbuffer.h"

#include <windows.h>
#include <oaidl.h>

#include <cstdarg>

class CActivity;

namespace ErrorDescription {

// "E_FAIL" and the seven other names, or "0x" and lowercase hexadecimal.
void AppendHr(CTextBuffer& out, HRESULT hr);
// The system's message for the code, or "Unknown error 0x%0lX".
void SystemText(CTextBuffer& out, HRESULT hr);
// name="value" and one space; double quotes in the value become apostrophes.
void AppendAttribute(CTextBuffer& out, const wchar_t* name, const wchar_t* value);
void AppendAttribute(CTextBuffer& out, const wchar_t* name, const wchar_t* value, size_t length);

// The headline text of a description: the whole text unless it is a TQError
// text, else the value of its first Desc attribute.
void HeadlineText(CTextBuffer& out, const wchar_t* description, size_t length);

// Composition behind every raise: a headline above the current description,
// published on the activity. `position` and `message` may be null.
void Compose(CActivity& activity, const CSourcePosition* position, HRESULT hr,
             const wchar_t* message, va_list* arguments);

// The single element of a null out-pointer failure.
void ComposePointerFailure(CActivity& activity, HRESULT hr, const wchar_t* message, va_list* arguments);

// Creates a new error object with the text and makes it the activity's and
// the thread's. Nothing changes when the object cannot be created.
void Publish(CActivity& activity, const wchar_t* text, const wchar_t* source);

} // namespace ErrorDescription
