// The product facts that name the product's data folders and registry keys.
#pragma once

#include <string>

struct ProductInfo {
    std::wstring product;
    std::wstring version;
    std::wstring languages;                // lower-case three-letter codes separated by "|"
    std::wstring installationInformation;  // may be empty

    bool IsValid() const { return !product.empty() && !version.empty() && !languages.empty(); }
};
