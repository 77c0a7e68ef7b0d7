#pragma once
// The product's name in the titles and texts that the host and the prerequisite user interface show.
inline constexpr wchar_t kProductName[] = L"NARV";
