// The type of document a conversion writes, and what it decides of the names: the extension every
// output name takes (the command line's -o or -i, the names of opened and dropped files), and the
// save dialog's filter and default extension. The type is the stored ("COptionsDlg",
// "m_idxDocumentType"); a job carries the type its name was made for to its conversion.
#pragma once

#include <string>
#include <string_view>

namespace docmint {

// The values of the stored index, in the order of the options page's list.
enum class DocumentType {
    Doc = 0,   // "Word 97-2003 (.doc)": RTF, saved as ".doc"
    Docx = 1,  // "Word (.docx)"
};

// The type of a stored index: 1 is DOCX; any other value (a profile edited by hand) is the
// ".doc" that the program wrote before the choice existed.
constexpr DocumentType documentTypeOf(int index) {
    return index == 1 ? DocumentType::Docx : DocumentType::Doc;
}

// The extension with its dot: ".doc" or ".docx".
std::string_view documentExtension(DocumentType type);

// The save dialog's filter, "Word Files (*.doc)|*.doc|All Files (*.*)|*.*||" or its ".docx" form.
std::string_view saveDialogFilter(DocumentType type);

// The extension the save dialog adds to a name typed without one: "rtf" for the RTF saved as
// ".doc" (its contents), "docx" for DOCX.
std::string_view saveDialogExtension(DocumentType type);

// The path with its extension (from the last dot of the file name on, if any) replaced by the
// type's: "out/b.rtf" gives "out/b.doc" or "out/b.docx", and so does "out/b.doc".
std::string withDocumentExtension(const std::string &path, DocumentType type);

}  // namespace docmint
