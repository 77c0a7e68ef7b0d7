#include "xml/XmlSupport.h"

#include <shlwapi.h>
#include <cwchar>
#include <string>
#include <string_view>
#include "common/OutParams.h"
#include "errors/FrameworkErrors.h"
#include "process/ModulePath.h"

namespace xml {

using namespace framework_errors;

namespace {

// {2933BF95-7B36-11D2-B20E-00C04F983E60}: the document interface with properties.
constexpr IID kIID_IXMLDOMDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// The bundle data of the largest bundle is a small fraction of this.
constexpr ULONGLONG kMaxDocumentBytes = 8ull * 1024 * 1024;

// The element interface of a node, for attribute reads.
HRESULT AsElement(IXMLDOMNode* node, raii::ComPtr<IXMLDOMElement>* element) {
    if (!node) return E_INVALIDARG;
    return QueryPeer(node, IID_IXMLDOMElement, element);
}

// The raw attribute value: S_OK with a VT_BSTR variant, E_ATTRIBUTE_NOT_FOUND or a failure.
HRESULT GetAttributeValue(IXMLDOMNode* node, const wchar_t* name, VARIANT* value) {
    if (!name) return E_INVALIDARG;
    raii::ComPtr<IXMLDOMElement> element;
    HRESULT hr = AsElement(node, &element);
    if (FAILED(hr)) return hr;
    raii::Bstr attributeName{name};
    if (!attributeName.get()) return E_OUTOFMEMORY;
    VARIANT received;
    ::VariantInit(&received);
    hr = element->getAttribute(attributeName.get(), &received);
    if (FAILED(hr)) return hr;  // whatever a failed call left in received is not ours to clear
    *value = received;
    if (hr == S_FALSE) return E_ATTRIBUTE_NOT_FOUND;  // MSXML answers S_FALSE (and VT_NULL) for an absent one
    if (V_VT(value) != VT_BSTR) return E_ATTRIBUTE_NOT_TEXT;
    return S_OK;
}

// Runs one node query (selectNodes or selectSingleNode) with the path as its text.
template <typename Result>
HRESULT Query(IXMLDOMNode* context, const wchar_t* path,
              HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*select)(BSTR, Result**), Result** result) {
    if (!result) return E_INVALIDARG;
    *result = nullptr;
    if (!context || !path) return E_INVALIDARG;
    raii::Bstr query{path};
    if (!query.get()) return E_OUTOFMEMORY;
    Result* received = nullptr;
    const HRESULT hr = (context->*select)(query.get(), &received);
    if (SUCCEEDED(hr)) *result = received;
    return hr;
}

// The whole file, at most kMaxDocumentBytes.
HRESULT ReadDocumentBytes(const std::wstring& path, std::string* bytes) {
    raii::UniqueFileHandle file{::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return HRESULT_FROM_WIN32(::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return HRESULT_FROM_WIN32(::GetLastError());
    if (size.QuadPart > static_cast<LONGLONG>(kMaxDocumentBytes)) return E_DOCUMENT_TOO_LARGE;
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes->empty() && !::ReadFile(file.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr))
        return HRESULT_FROM_WIN32(::GetLastError());
    bytes->resize(read);
    return S_OK;
}

// A document type declaration in any of the encodings the files come in (single-byte and UTF-8, UTF-16 in either
// byte order). The documents we read never need one; refusing it keeps entity expansion out of every parse.
bool HasDocumentTypeDeclaration(const std::string& bytes) {
    constexpr std::string_view kDeclaration = "<!DOCTYPE";
    std::string littleEndian, bigEndian;
    for (const char c : kDeclaration) {
        littleEndian += {c, '\0'};
        bigEndian += {'\0', c};
    }
    return bytes.find(kDeclaration) != std::string::npos || bytes.find(littleEndian) != std::string::npos ||
           bytes.find(bigEndian) != std::string::npos;
}

// The parser's own guard against document types and external resources, where it has one.
HRESULT ProhibitDocumentTypes(IXMLDOMDocument* document) {
    HRESULT hr = document->put_resolveExternals(VARIANT_FALSE);
    if (FAILED(hr)) return hr;
    hr = document->put_validateOnParse(VARIANT_FALSE);
    if (FAILED(hr)) return hr;
    raii::ComPtr<IXMLDOMDocument2> document2;
    if (FAILED(QueryPeer(document, kIID_IXMLDOMDocument2, &document2))) return S_OK;
    raii::Bstr name{L"ProhibitDTD"};
    if (!name.get()) return E_OUTOFMEMORY;
    VARIANT value;
    ::VariantInit(&value);
    V_VT(&value) = VT_BOOL;
    V_BOOL(&value) = VARIANT_TRUE;
    document2->setProperty(name.get(), value);  // a parser without the property still has the scan above
    return S_OK;
}

}  // namespace

HRESULT XmlSupport::Initialize() {
    HRESULT hr = ::CLSIDFromProgID(L"Msxml2.DOMDocument", &documentClass_);
    if (FAILED(hr)) hr = ::CLSIDFromProgID(L"MSXML.DOMDocument", &documentClass_);
    if (FAILED(hr)) return hr;
    initialized_ = true;
    return S_OK;
}

HRESULT XmlSupport::LoadFile(const std::wstring& path, IXMLDOMDocument** document) const {
    if (!document) return E_INVALIDARG;
    *document = nullptr;
    if (!initialized_) return E_UNEXPECTED;
    if (path.empty()) return E_INVALIDARG;

    // MSXML reports a missing file and a broken one alike; tell them apart first.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return HRESULT_FROM_WIN32(error ? error : ERROR_FILE_NOT_FOUND);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

    std::string bytes;
    HRESULT hr = ReadDocumentBytes(path, &bytes);
    if (FAILED(hr)) return hr;
    if (HasDocumentTypeDeclaration(bytes)) return E_DOCUMENT_INVALID;

    raii::ComPtr<IXMLDOMDocument> created;
    hr = ::CoCreateInstance(documentClass_, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, created.put_void());
    if (FAILED(hr)) return hr;
    hr = created->put_async(VARIANT_FALSE);
    if (FAILED(hr)) return hr;
    hr = ProhibitDocumentTypes(created.get());
    if (FAILED(hr)) return hr;

    raii::ComPtr<IStream> stream{raii::ComPtr<IStream>::Attach(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())))};
    if (!stream) return E_OUTOFMEMORY;
    VARIANT source;
    ::VariantInit(&source);
    V_VT(&source) = VT_UNKNOWN;
    V_UNKNOWN(&source) = stream.get();  // borrowed: the stream outlives the call
    VARIANT_BOOL loaded = VARIANT_FALSE;
    hr = created->load(source, &loaded);
    if (hr == E_OUTOFMEMORY) return hr;
    // A parse error is S_FALSE from some parsers and a failure from others: one code for both.
    if (hr != S_OK || loaded != VARIANT_TRUE) return E_DOCUMENT_INVALID;

    *document = created.Detach();
    return S_OK;
}

HRESULT XmlSupport::LoadNextToModule(HMODULE module, const wchar_t* fileName, IXMLDOMDocument** document) const {
    if (!document) return E_INVALIDARG;
    *document = nullptr;
    if (!module || !fileName || !*fileName) return E_INVALIDARG;
    std::wstring path = GetModuleFilePath(module);
    if (path.empty()) {
        const DWORD error = ::GetLastError();
        return HRESULT_FROM_WIN32(error ? error : ERROR_MOD_NOT_FOUND);
    }
    const size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    path += fileName;
    return LoadFile(path, document);
}

HRESULT SelectNodes(IXMLDOMNode* context, const wchar_t* path, IXMLDOMNodeList** nodes) {
    const HRESULT hr = Query(context, path, &IXMLDOMNode::selectNodes, nodes);
    if (FAILED(hr)) return hr;
    return *nodes ? S_OK : E_UNEXPECTED;
}

HRESULT GetRootName(IXMLDOMDocument* document, std::wstring* name) {
    if (!name) return E_INVALIDARG;
    name->clear();
    if (!document) return E_INVALIDARG;
    raii::ComPtr<IXMLDOMElement> root;
    HRESULT hr = ReceiveFromPeer(&root, [&](IXMLDOMElement** out) { return document->get_documentElement(out); });
    if (FAILED(hr)) return hr;
    if (!root) return S_FALSE;
    raii::Bstr text;
    hr = ReceiveFromPeer(&text, [&](BSTR* out) { return root->get_nodeName(out); });
    if (FAILED(hr)) return hr;
    if (text.get()) name->assign(text.get(), ::SysStringLen(text.get()));
    return S_OK;
}

HRESULT SelectSingleNode(IXMLDOMNode* context, const wchar_t* path, IXMLDOMNode** node) {
    const HRESULT hr = Query(context, path, &IXMLDOMNode::selectSingleNode, node);
    if (FAILED(hr)) return hr;
    return *node ? S_OK : S_FALSE;
}

HRESULT NextNode(IXMLDOMNodeList* nodes, IXMLDOMNode** node) {
    if (!node) return E_INVALIDARG;
    *node = nullptr;
    if (!nodes) return E_INVALIDARG;
    IXMLDOMNode* received = nullptr;
    const HRESULT hr = nodes->nextNode(&received);
    if (FAILED(hr)) return hr;
    *node = received;
    return received ? S_OK : S_FALSE;
}

HRESULT GetAttributeText(IXMLDOMNode* node, const wchar_t* name, std::wstring* value) {
    if (!value) return E_INVALIDARG;
    VARIANT raw;
    ::VariantInit(&raw);
    const HRESULT hr = GetAttributeValue(node, name, &raw);
    if (SUCCEEDED(hr)) {
        const BSTR text = V_BSTR(&raw);  // a null BSTR is the empty text
        value->assign(text ? text : L"", text ? ::SysStringLen(text) : 0);
    }
    ::VariantClear(&raw);
    return hr;
}

HRESULT GetAttributeNumber(IXMLDOMNode* node, const wchar_t* name, DWORD* value) {
    if (!value) return E_INVALIDARG;
    std::wstring text;
    const HRESULT hr = GetAttributeText(node, name, &text);
    if (FAILED(hr)) return hr;
    *value = static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 10));
    return S_OK;
}

}  // namespace xml
