#pragma once
// A small layer over MSXML for the configuration readers: pick the document class once, load a document (also
// the one lying next to a module), select nodes and read attributes as text or as unsigned numbers.
// COM must be initialized on the calling thread by the caller. An interface comes back with one reference for the
// caller (null on failure); a null out-pointer gives E_INVALIDARG.
#include <windows.h>
#include <msxml2.h>
#include <string>
#include "common/Raii.h"

namespace xml {

class XmlSupport {
public:
    // Chooses the document class: "Msxml2.DOMDocument", else "MSXML.DOMDocument".
    HRESULT Initialize();
    void Uninitialize() noexcept { initialized_ = false; }

    // Loads the file synchronously (read whole, so long paths load too). A missing file gives the Windows error of
    // the look-up (a folder gives ERROR_FILE_NOT_FOUND), a file over 8 MB E_DOCUMENT_TOO_LARGE, a document that
    // does not parse or declares a document type E_DOCUMENT_INVALID.
    HRESULT LoadFile(const std::wstring& path, IXMLDOMDocument** document) const;
    // Loads "<folder of module>\<fileName>".
    HRESULT LoadNextToModule(HMODULE module, const wchar_t* fileName, IXMLDOMDocument** document) const;

private:
    CLSID documentClass_{};
    bool initialized_ = false;
};

// All nodes matching the path (never null on success).
HRESULT SelectNodes(IXMLDOMNode* context, const wchar_t* path, IXMLDOMNodeList** nodes);
// The name of the document's root element (with its prefix, if any).
HRESULT GetRootName(IXMLDOMDocument* document, std::wstring* name);
// The first node matching the path: S_OK, or S_FALSE with a null node when none matches.
HRESULT SelectSingleNode(IXMLDOMNode* context, const wchar_t* path, IXMLDOMNode** node);
// The next node of a list: S_OK, or S_FALSE with a null node at the end.
HRESULT NextNode(IXMLDOMNodeList* nodes, IXMLDOMNode** node);

// An attribute's text; E_ATTRIBUTE_NOT_FOUND when it is absent (the out text is then untouched).
HRESULT GetAttributeText(IXMLDOMNode* node, const wchar_t* name, std::wstring* value);
// An attribute read as an unsigned decimal number (text that is no number reads as 0);
// E_ATTRIBUTE_NOT_FOUND when it is absent (the out value is then untouched).
HRESULT GetAttributeNumber(IXMLDOMNode* node, const wchar_t* name, DWORD* value);

}  // namespace xml
