// The INI reader over any text: sections, keys and the typed reads with their defaults.
#include "FuzzComum.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    fuzz::Recusavel([&] {
        ini::TMemIniFile ini;
        ini.SetText(fuzz::Texto(dados, tamanho));
        rtl::TStringList secoes, chaves;
        ini.ReadSections(secoes);
        // At most eight sections are read, and at most eight keys of each, so one input costs no
        // more than 256 typed reads however long its text is.
        for (int i = 0; i < secoes.Count() && i < 8; ++i) {
            ini.ReadSection(secoes[i], chaves);
            for (int k = 0; k < chaves.Count() && k < 8; ++k) {
                // One value goes through the four reads, so text such as "abc" also meets the
                // numeric and boolean conversions.
                ini.ReadString(secoes[i], chaves[k], "");
                ini.ReadInteger(secoes[i], chaves[k], 0);
                ini.ReadFloat(secoes[i], chaves[k], 0);
                ini.ReadBool(secoes[i], chaves[k], false);
            }
        }
    });
    return 0;
}
