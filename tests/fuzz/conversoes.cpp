// The runtime's text-to-number and text-to-date conversions.
#include "FuzzComum.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string s = fuzz::Texto(dados, tamanho);
    // One guard covers the whole list, so a conversion that throws ends the run for those after
    // it. The results are dropped, as only an escaping exception or a crash matters here.
    fuzz::Recusavel([&] {
        double d = 0;
        int i = 0;
        int64_t l = 0;
        rtl::TDateTime t = 0;
        rtl::StrToFloatDef(s, 0);
        rtl::StrToFloatAnyDef(s, 0);
        rtl::TryStrToFloat(s, d);
        rtl::StrToIntDef(s, 0);
        rtl::TryStrToInt(s, i);
        rtl::TryStrToInt64(s, l);
        rtl::StrToBoolDef(s, false);
        rtl::StrToDateDef(s, 0);
        rtl::TryStrToDate(s, t);
        rtl::TryStrToTime(s, t);
        rtl::TryStrToDateTime(s, t);
    });
    return 0;
}
