/*
 * Reads a registry consultation reply: first the fields of infCons, then one collection item per
 * infCad inside it. LerXML turns exceptions into false and does not undo what was already stored.
 */
#include "nfe/messages/pcnRetConsCad.h"

#include "nfe/messages/pcnMensagem.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

// A document number read back with the zeros on the left that the reply may drop.
std::string Documento(TLeitor& l, const std::string& tag, int tamanho) {
    // An empty value stays empty, so an absent number does not become a row of zeros. A 13-digit
    // CNPJ with size 14 gains one zero on the left.
    const std::string s = Str(l, tag);
    return s.empty() || static_cast<int>(s.size()) >= tamanho ? s : rtl::PadLeft(s, tamanho, '0');
}

}  // namespace

TRetConsCad::TRetConsCad() : FLeitor(std::make_unique<TLeitor>()) {}
TRetConsCad::~TRetConsCad() = default;

bool TRetConsCad::LerXML() {
    TLeitor& l = *FLeitor;
    try {
        // versao is read while the whole text is still the current group, because the extraction
        // of infCons narrows it.
        l.Grupo = l.Arquivo;
        versao = Atributo(l, "versao");
        if (!Extrair(l, 1, "infCons")) return false;
        CNPJ = Documento(l, "CNPJ", 14);
        CPF = Documento(l, "CPF", 11);
        verAplic = Str(l, "verAplic");
        cStat = Int(l, "cStat");
        xMotivo = Str(l, "xMotivo");
        UF = Str(l, "UF");
        IE = Str(l, "IE");
        dhCons = DatHor(l, "dhCons");
        cUF = Int(l, "cUF");
        int n = 1;
        for (; Extrair(l, 2, "infCad", n); ++n) {
            TInfCadCollectionItem& item = FInfCad.Add();
            // The object's own CNPJ and CPF are overwritten on each turn, so after the loop they
            // are those of the last infCad, even when that one leaves them empty.
            CNPJ = Documento(l, "CNPJ", 14);
            CPF = Documento(l, "CPF", 11);
            item.CNPJ = CNPJ;
            item.CPF = CPF;
            item.IE = Str(l, "IE");
            item.UF = Str(l, "UF");
            item.cSit = Int(l, "cSit");
            item.indCredNFe = Int(l, "indCredNFe");
            item.indCredCTe = Int(l, "indCredCTe");
            item.xNome = Str(l, "xNome");
            item.xFant = Str(l, "xFant");
            item.xRegApur = Str(l, "xRegApur");
            item.CNAE = Int(l, "CNAE");
            item.dIniAtiv = Dat(l, "dIniAtiv");
            item.dUltSit = Dat(l, "dUltSit");
            item.dBaixa = Dat(l, "dBaixa");
            item.IEUnica = Str(l, "IEUnica");
            item.IEAtual = Str(l, "IEAtual");
            item.xLgr = Str(l, "xLgr");
            item.nro = Str(l, "nro");
            item.xCpl = Str(l, "xCpl");
            item.xBairro = Str(l, "xBairro");
            item.cMun = Int(l, "cMun");
            item.xMun = Str(l, "xMun");
            item.CEP = Int(l, "CEP");
        }
        // Without any infCad, n is still 1 and an item with default values is added.
        if (n == 1) FInfCad.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
