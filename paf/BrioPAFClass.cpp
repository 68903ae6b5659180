/*
 * Normalises the texts and amounts of the PAF records as they are set, so the getters return
 * values that are already cut and trimmed. An authorised ECF can also be written as one line of
 * five fields parted by "|" and read back from it. The identification object creates its five
 * parts in the constructor, which is why its accessors can dereference them without a test.
 */
#include "paf/BrioPAFClass.h"

#include <algorithm>

#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

namespace {

// Picks out the digits before cutting, so punctuation does not use up the 14 places: "12.345-6"
// gives "123456".
std::string Digitos14(const std::string& s) { return rtl::Trim(rtl::OnlyNumber(s).substr(0, 14)); }

}  // namespace

void TBrioECFEmpresa::SetCNPJ(const std::string& AValue) { fsCNPJ = Digitos14(AValue); }
void TBrioECFEmpresa::SetIM(const std::string& AValue) { fsIM = Digitos14(AValue); }
// The comparison is exact and case-sensitive: "isento" is treated as a number, has no digits and
// is stored empty.
void TBrioECFEmpresa::SetIE(const std::string& AValue) { fsIE = AValue == "ISENTO" ? AValue : Digitos14(AValue); }

// The cut comes before the trim, so leading blanks count towards the 40 characters.
void TBrioECFArquivo::SetNome(const std::string& AValue) { fsNome = rtl::Trim(rtl::LeftStr(AValue, 40)); }
void TBrioECFArquivo::SetMD5(const std::string& AValue) { fsMD5 = rtl::UpperCase(rtl::Trim(rtl::LeftStr(AValue, 32))); }

int TBrioECFArquivos::Add(const std::string& Nome) {
    auto item = std::make_unique<TBrioECFArquivo>();
    item->SetNome(Nome);
    return Add(std::move(item));
}

void TBrioECFInfoPaf::SetVersao(const std::string& AValue) { fsVersao = rtl::Trim(rtl::LeftStr(AValue, 10)); }

void TBrioAACECF::SetValorGT(double AValue) { fsValorGT = rtl::RoundTo(AValue, -2); }

// The order of the fields is the contract with SetLinhaDados. Nothing is escaped, so a serial
// number must not contain "|".
std::string TBrioAACECF::LinhaDados() const {
    return NumeroSerie + "|" + std::to_string(CRO) + "|" + rtl::FloatToStr(fsValorGT) + "|" +
           rtl::FormatDateTime("yyyymmddhhnnss", DtHrAtualizado) + "|" + std::to_string(CNI);
}

void TBrioAACECF::SetLinhaDados(const std::string& AValue) {
    std::vector<std::string> partes;
    size_t ini = 0;
    for (;;) {
        // Keeps empty fields, so positions stay fixed: "A||B" gives three parts, and an empty text
        // gives one empty part.
        size_t p = AValue.find('|', ini);
        partes.push_back(AValue.substr(ini, p == std::string::npos ? std::string::npos : p - ini));
        if (p == std::string::npos) break;
        ini = p + 1;
    }
    // A line with fewer than four parts leaves the record as it was.
    if (partes.size() < 4) return;
    NumeroSerie = partes[0];
    CRO = rtl::StrToIntDef(partes[1], 0);
    SetValorGT(rtl::StrToFloatDef(partes[2], 0));
    const std::string& d = partes[3];
    // The start is clamped to the length because substr throws when it lies beyond the end; a
    // short text thus yields "" and the number 0.
    auto num = [&](size_t pos, size_t n) { return rtl::StrToIntDef(d.substr(std::min(pos, d.size()), n), 0); };
    rtl::TDateTime dt = 0;
    // The time is added only to a valid date; otherwise the whole moment stays 0. Offsets 8, 10
    // and 12 hold hour, minute and second, so "093000" there means 09:30:00.
    if (rtl::TryEncodeDate(num(0, 4), num(4, 2), num(6, 2), dt)) {
        rtl::TDateTime hora = 0;
        rtl::TryEncodeTime(num(8, 2), num(10, 2), num(12, 2), 0, hora);
        dt += hora;
    }
    DtHrAtualizado = dt;
    // The fifth field is optional: a line of four parts is accepted and sets CNI to 0.
    CNI = partes.size() > 4 ? rtl::StrToIntDef(partes[4], 0) : 0;
}

TBrioECFIdentificacaoPAF::TBrioECFIdentificacaoPAF()
    : fsPaf(std::make_unique<TBrioECFInfoPaf>()),
      fsEmpresa(std::make_unique<TBrioECFEmpresa>()),
      fsOutrosArquivos(std::make_unique<TBrioECFArquivos>()),
      fsECFsAutorizados(std::make_unique<TBrioAACECFs>()),
      fsArquivoListaAutenticados(std::make_unique<TBrioECFArquivo>()) {}

// Releases the parts in the order of their declaration; left to the compiler they would go in
// reverse.
TBrioECFIdentificacaoPAF::~TBrioECFIdentificacaoPAF() {
    fsPaf.reset();
    fsEmpresa.reset();
    fsOutrosArquivos.reset();
    fsECFsAutorizados.reset();
    fsArquivoListaAutenticados.reset();
}

}  // namespace paf
