#pragma once
// What the tests of the service messages share.
#include <gtest/gtest.h>

#include <string>

#include "NFeTestSupport.h"

#include "platform/rtl/SysUtils.h"

namespace nfetest {

inline rtl::TDateTime DataHora(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0) {
    return rtl::EncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0);
}

// The 4.00 package, as a path relative to PastaSchemas().
inline std::string SchemaV4(const std::string& arquivo) { return "../PL_009_V4/" + arquivo; }

inline void ValidoNoSchema(const std::string& xml, const std::string& xsd) {
    std::string erro;
    EXPECT_TRUE(ValidarSchema(xml, xsd, erro)) << xsd << ": " << erro << "\n" << xml;
}

inline const char* const kNS = "http://www.portalfiscal.inf.br/nfe";

}  // namespace nfetest
