// Place in the source that raises or catches; seen only in trace lines.
#pragma once

struct CSourcePosition
{
    const wchar_t* path;
    int line;
};

#define TQ_WIDEN2(text) L##text
#define TQ_WIDEN(text) TQ_WIDEN2(text)
#define TQ_HERE (CSourcePosition{TQ_WIDEN(__FILE__), __LINE__})
