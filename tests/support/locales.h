#pragma once
// Locales made for a test with localedef in a temporary directory of their own (the locale
// sources come with Debian's locales package): a program finds them through LOCPATH. The
// directory goes when the object does.
#include <filesystem>
#include <string>

struct TempLocales {
  TempLocales();
  ~TempLocales();
  TempLocales(const TempLocales&) = delete;
  TempLocales& operator=(const TempLocales&) = delete;

  // Makes the locale of the language (de_DE) in the character set (ISO-8859-15) and gives its
  // name ("de_DE.ISO-8859-15"); empty when localedef cannot make it.
  std::string make(const std::string& language, const std::string& charset);

  std::filesystem::path dir;  // for LOCPATH
};
