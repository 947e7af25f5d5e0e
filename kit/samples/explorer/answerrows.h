// answerrows.h: the rows of a folder's contents read from the member's
// answer in one forward pass, without a document: at a million objects a
// DOM of the answer costs more time and memory than everything else the
// explorer does with it.
#pragma once

#include <string>
#include <vector>

// One row as the answer gives it; the texts are offsets into the reader's
// text block, each ending with a null character.
struct AnswerRow
{
    long id = 0;
    unsigned name = 0, objectClass = 0, description = 0, folderId = 0;
    bool isPipe = false;
    bool isDocument = false;
};

struct AnswerRows
{
    std::vector<AnswerRow> rows;
    std::wstring text; // every row's texts, each ending with a null character
    const wchar_t* At(unsigned offset) const { return text.c_str() + offset; }
};

// Reads the elements `rowTag` directly inside the root element `rootTag`:
// their OID, Name, Class, IsPipe and FolderOID attributes, and the Value of
// their first child <Attribute Name="Description">. A document row without
// a description is described by its folder. False, with no rows, when the
// text is not well-formed XML (as far as one pass can tell) or its root is
// another element.
bool ReadAnswerRows(const std::wstring& xml, const wchar_t* rootTag, const wchar_t* rowTag, AnswerRows& out);
