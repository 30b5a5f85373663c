// Where the product's web page and technical support are. The addresses lie under a domain
// reserved for examples until the product has its own.
#pragma once

namespace docmint::ui {

inline constexpr const char *kProductWebPage = "https://docmint.example/";
inline constexpr const char *kSupportAddress = "support@docmint.example";

}  // namespace docmint::ui
