/*
 * Reads an event and the authority's answer to it from the same text. LerXml first lets LerEvento
 * fill InfEvento if an event is present, then requires a retEnvEvento or retEvento group, reads
 * its header and appends one retEvento item per infEvento found. Reading goes from outer to inner
 * groups, because each extraction changes the group in which the following fields are searched.
 * Exceptions end the reading with false, and what was stored until then remains.
 */
#include "nfe/messages/pcnRetEnvEventoNFe.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

// The converter demands the ok flag, but it is dropped here: an unrecognised code shows up just as
// the value the converter returns for it.
template <class T>
T Codigo(T (*converter)(bool&, const std::string&), TLeitor& l, const std::string& tag) {
    bool ok = true;
    return converter(ok, Str(l, tag));
}

}  // namespace

TRetEventoNFe::TRetEventoNFe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetEventoNFe::~TRetEventoNFe() = default;

// An absent group ends the reading quietly at that depth, leaving the remaining fields of
// InfEvento as they were.
void TRetEventoNFe::LerEvento() {
    TLeitor& l = *FLeitor;
    if (!Extrair(l, 1, "evento") || !Extrair(l, 2, "infEvento")) return;
    TInfEvento& e = InfEvento;
    e.id = Atributo(l, "Id");
    e.SetcOrgao(Int(l, "cOrgao"));
    e.tpAmb = TpAmb(l);
    e.CNPJ = Str(l, "CNPJ");
    e.chNFe = Str(l, "chNFe");
    e.dhEvento = DatHor(l, "dhEvento");
    e.tpEvento = Codigo(StrToTpEvento, l, "tpEvento");
    e.nSeqEvento = Int(l, "nSeqEvento");
    // The version passes through a number, so the stored text is what FloatToStr produces, not
    // necessarily the characters received.
    e.SetversaoEvento(rtl::FloatToStr(l.rCampo(tcDe2, "verEvento").AsFloat()));
    if (!Extrair(l, 3, "detEvento")) return;
    TDetEvento& d = e.detEvento;
    d.xCorrecao = Str(l, "xCorrecao");
    d.SetxCondUso(Str(l, "xCondUso"));
    d.nProt = Str(l, "nProt");
    d.xJust = Str(l, "xJust");
    d.cOrgaoAutor = Int(l, "cOrgaoAutor");
    d.tpAutor = Codigo(StrToTipoAutor, l, "tpAutor");
    d.verAplic = Str(l, "verAplic");
    d.dhEmi = DatHor(l, "dhEmi");
    d.tpNF = Codigo(StrToTipoNFe, l, "tpNF");
    // Must be read before dest is extracted, since dest has an IE of its own.
    d.IE = Str(l, "IE");
    if (!Extrair(l, 4, "dest")) return;
    d.dest.UF = Str(l, "UF");
    d.dest.CNPJCPF = l.rCampoCNPJCPF();
    d.dest.idEstrangeiro = Str(l, "idEstrangeiro");
    d.dest.IE = Str(l, "IE");
    // These amounts are searched inside dest but stored on the event detail, so they stay
    // untouched when there is no dest.
    d.vNF = rtl::Currency(l.rCampo(tcDe2, "vNF").AsFloat());
    d.vICMS = rtl::Currency(l.rCampo(tcDe2, "vICMS").AsFloat());
    d.vST = rtl::Currency(l.rCampo(tcDe2, "vST").AsFloat());
}

bool TRetEventoNFe::LerXml() {
    TLeitor& l = *FLeitor;
    try {
        l.Grupo = l.Arquivo;
        // Its outcome is not checked: an event without an answer fills InfEvento and LerXml still
        // returns false.
        LerEvento();
        if (!Extrair(l, 1, "retEnvEvento") && !Extrair(l, 1, "retEvento")) return false;
        versao = Atributo(l, "versao");
        idLote = Int(l, "idLote");
        tpAmb = TpAmb(l);
        verAplic = Str(l, "verAplic");
        cOrgao = Int(l, "cOrgao");
        cStat = Int(l, "cStat");
        xMotivo = Str(l, "xMotivo");
        for (int n = 1;; ++n) {
            // n is the occurrence, counted from 1, and an empty text ends the loop. The extracted
            // text is also kept as the item's XML.
            const std::string inf = l.rExtrai(2, "infEvento", "", n);
            if (inf.empty()) break;
            TRetInfEvento& r = retEvento.Add().RetInfEvento;
            r.XML = inf;
            r.Id = Atributo(l, "Id");
            r.tpAmb = TpAmb(l);
            r.verAplic = Str(l, "verAplic");
            r.cOrgao = Int(l, "cOrgao");
            r.cStat = Int(l, "cStat");
            r.xMotivo = Str(l, "xMotivo");
            r.chNFe = Str(l, "chNFe");
            r.tpEvento = Codigo(StrToTpEvento, l, "tpEvento");
            r.xEvento = Str(l, "xEvento");
            r.nSeqEvento = Int(l, "nSeqEvento");
            r.CNPJDest = Str(l, "CNPJDest");
            // A recipient identified by CPF shares the CNPJDest field, so readers cannot assume a
            // CNPJ length.
            if (r.CNPJDest.empty()) r.CNPJDest = Str(l, "CPFDest");
            r.emailDest = Str(l, "emailDest");
            r.cOrgaoAutor = Int(l, "cOrgaoAutor");
            r.dhRegEvento = DatHor(l, "dhRegEvento");
            r.nProt = Str(l, "nProt");
            // Comes after the other fields of the item because it moves the reader into the level
            // 3 groups.
            for (int m = 1;; ++m) {
                const std::string pend = l.rExtrai(3, "chNFePend", "", m);
                if (pend.empty()) break;
                r.chNFePend.Add().ChavePend = Str(l, "chNFePend");
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
