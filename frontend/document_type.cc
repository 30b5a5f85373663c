/*
 * Maps a document type to its file name texts and puts the matching extension on a path; a value
 * other than Docx takes the ".doc" side.
 */
#include "frontend/document_type.h"

namespace docmint {

std::string_view documentExtension(DocumentType type) {
    return type == DocumentType::Docx ? ".docx" : ".doc";
}

std::string_view saveDialogFilter(DocumentType type) {
    return type == DocumentType::Docx ? "Word Files (*.docx)|*.docx|All Files (*.*)|*.*||"
                                      : "Word Files (*.doc)|*.doc|All Files (*.*)|*.*||";
}

std::string_view saveDialogExtension(DocumentType type) {
    return type == DocumentType::Docx ? "docx" : "rtf";
}

std::string withDocumentExtension(const std::string &path, DocumentType type) {
    // The extension starts at the last dot of the file name (not of a folder name).
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A dot before nameStart belongs to a folder: in "a.b/c" the dot is at 1 and the name starts
    // at 4, so the whole path is kept and gives "a.b/c.doc". Without that test the cut would leave
    // "a.doc".
    const size_t baseEnd = dot != std::string::npos && dot >= nameStart ? dot : path.size();
    return path.substr(0, baseEnd) + std::string(documentExtension(type));
}

}  // namespace docmint
