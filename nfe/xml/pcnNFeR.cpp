/*
 * Fills a TNFe object from the XML text held in the reader's Arquivo. LerXml is the way in: it
 * takes Id and version from the infNFe tag, then calls one Ler method per group of the document.
 * TCampos gives these methods typed reads of the reader's current group, which is shared state:
 * choosing a subgroup moves it, so the fields of a group are read before its subgroups, or the
 * group is chosen again. LerDet also swaps Arquivo for one item at a time and puts the document
 * back for the methods that follow.
 */
#include "nfe/xml/pcnNFeR.h"

#include "dfe/pcnAuxiliar.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

using namespace dfe;

namespace {

// Typed reads of the fields of the reader's current group.
class TCampos {
public:
    // Holds the reader by reference and no state of its own, so a TCampos made in one method sees
    // the group that another method chose. LerProd relies on this: it does not select prod, which
    // LerItem did before calling it.
    explicit TCampos(TLeitor& leitor) : l(leitor) {}
    std::string S(const char* tag) { return VarToStr(l.rCampo(tcStr, tag)); }
    std::string E(const char* tag) { return VarToStr(l.rCampo(tcEsp, tag)); }
    // The result is narrowed to int, which holds nine-digit numbers such as 999999999; longer
    // digit strings, such as access keys, are read as text instead.
    int I(const char* tag) { return static_cast<int>(l.rCampo(tcInt, tag).AsInteger()); }
    rtl::Currency C(const char* tag) { return rtl::Currency(l.rCampo(tcDe4, tag).AsFloat()); }
    // For values with more decimals than the four that Currency keeps: a vUnCom of 1.2345678901
    // would lose its last six digits through C.
    double F(const char* tag) { return l.rCampo(tcDe10, tag).AsFloat(); }
    rtl::TDateTime Dat(const char* tag) { return l.rCampo(tcDat, tag).AsDateTime(); }
    rtl::TDateTime DatHor(const char* tag) { return l.rCampo(tcDatHor, tag).AsDateTime(); }
    rtl::TDateTime Hor(const char* tag) { return l.rCampo(tcHor, tag).AsDateTime(); }
    std::string CNPJCPF() { return l.rCampoCNPJCPF(); }
    // Turns the text of a tag into an enumeration through one of the StrTo converters. The ok flag
    // is not looked at, so for an absent or unknown code the field gets whatever the converter
    // returns and reading goes on.
    template <class T>
    T Cod(T (*converter)(bool&, const std::string&), const char* tag) {
        bool ok = true;
        return converter(ok, S(tag));
    }
    // A code read as an integer and converted through its decimal text.
    template <class T>
    T CodInt(T (*converter)(bool&, const std::string&), const char* tag) {
        // Reading as a number first drops leading zeros, so 01 reaches the converter as 1. The
        // converter must therefore know the unpadded code.
        bool ok = true;
        return converter(ok, rtl::IntToStr(I(tag)));
    }
    // Chooses the item-th group with this tag at the given level and tells whether it was found.
    // Items count from 1, so a repeated group is read by raising item until the answer is false.
    // Later field reads apply to the chosen group.
    bool Grupo(int nivel, const char* tag, int item = 1) { return !l.rExtrai(nivel, tag, "", item).empty(); }

private:
    TLeitor& l;
};

// The value of the first attribute `nome` after the first `apos` in `texto`.
std::string AtributoApos(const std::string& texto, const std::string& apos, const std::string& nome) {
    // The name carries its equals sign, such as Id=, and a quote must follow it, with blanks
    // allowed between. From infNFe versao="3.10" Id="NFe123" the name Id= gives NFe123. The search
    // starts again at apos for each name, so the order of the attributes does not matter.
    const size_t a = texto.find(apos);
    if (a == std::string::npos) return {};
    const size_t p = texto.find(nome, a);
    if (p == std::string::npos) return {};
    size_t q = p + nome.size();
    while (q < texto.size() && texto[q] == ' ') ++q;
    if (q >= texto.size() || (texto[q] != '"' && texto[q] != '\'')) return {};
    const size_t fim = texto.find(texto[q], q + 1);
    if (fim == std::string::npos) return {};
    return texto.substr(q + 1, fim - q - 1);
}

// The "+hh:mm"/"-hh:mm" after the seconds of a layout date-time; empty when there is none.
std::string FusoDe(const std::string& dataHora) {
    // 2015-03-10T14:30:00-03:00 has 25 characters: 19 up to the seconds and 6 of offset, here
    // -03:00. A text that ends at the seconds or in Z has another length and gives the empty
    // result.
    if (dataHora.size() != 25) return {};
    const std::string f = dataHora.substr(19);
    const auto dig = [&](size_t i) { return f[i] >= '0' && f[i] <= '9'; };
    if ((f[0] != '+' && f[0] != '-') || !dig(1) || !dig(2) || f[3] != ':' || !dig(4) || !dig(5)) return {};
    return f;
}

}  // namespace

TNFeR::TNFeR(TNFe& AOwner) : FNFe(AOwner), FLeitor(std::make_unique<TLeitor>()) {}
TNFeR::~TNFeR() = default;

// Returns true or throws. The object is filled step by step, so an exception midway leaves it
// partly read.
bool TNFeR::LerXml() {
    TLeitor& l = *FLeitor;
    l.Grupo = l.Arquivo;
    // LerDet needs to know which quote the document uses, because it rebuilds the item's opening
    // tag as search text. A versao attribute in double quotes decides for the whole document.
    FAspas = l.Arquivo.find("versao=\"") != std::string::npos ? '"' : '\'';

    const std::string id = AtributoApos(l.Arquivo, "infNFe", "Id=");
    // An Id without digits, such as a bare NFe, is refused like a missing one. The stored ID keeps
    // its prefix, since digits are extracted just for this test.
    if (ExtrairDigitos(id).empty()) throw rtl::Exception("Não encontrei o atributo: Id");
    FNFe.infNFe.ID = id;
    double versao = 0;
    try {
        versao = rtl::StrToFloatAny(AtributoApos(l.Arquivo, "infNFe", "versao="));
    } catch (const rtl::EConvertError&) {
        throw rtl::Exception("Não encontrei o atributo: versao");
    }
    // Has to be stored before the groups are read: LerPag chooses between two structures by this
    // number.
    FNFe.infNFe.SetVersao(versao);

    // Comes before LerDet, because LerImposto takes the default CST of IPI from Ide.tpNF.
    LerIde();
    LerEmit();
    LerAvulsa();
    LerDest();
    LerLocal(FNFe.Retirada, "retirada");
    LerLocal(FNFe.Entrega, "entrega");
    LerautXML();
    LerDet();
    LerTotal();
    LerTransp();
    LerCobr();
    if (Versao3()) LerPag();
    LerInfAdic();
    LerExporta();
    LerCompra();
    LerCana();
    LerAssinatura();
    LerProtocolo();
    return true;
}

void TNFeR::LerIde() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "ide")) return;
    TIde& ide = FNFe.Ide;
    ide.cUF = c.I("cUF");
    ide.cNF = c.I("cNF");
    if (ide.cNF == 0) ide.cNF = -2;
    ide.natOp = c.S("natOp");
    ide.indPag = c.Cod(StrToIndicadorPagamento, "indPag");
    ide.modelo = c.I("mod");
    ide.serie = c.I("serie");
    ide.nNF = c.I("nNF");
    // Here the dates carry time and offset in one tag. In the other branch they come alone, and
    // the exit time has a tag of its own, hSaiEnt.
    if (Versao3()) {
        ide.dEmi = c.DatHor("dhEmi");
        // A TDateTime has no room for an offset, so the tag is read a second time as text and the
        // offset is kept beside the date it came with. 2015-03-10T14:30:00-03:00 leaves -03:00
        // here.
        ide.fusoEmi = {ide.dEmi, FusoDe(c.S("dhEmi"))};
        ide.dSaiEnt = c.DatHor("dhSaiEnt");
        ide.fusoSaiEnt = {ide.dSaiEnt, FusoDe(c.S("dhSaiEnt"))};
    } else {
        ide.dEmi = c.Dat("dEmi");
        ide.dSaiEnt = c.Dat("dSaiEnt");
        ide.hSaiEnt = c.Hor("hSaiEnt");
    }
    ide.tpNF = c.Cod(StrToTipoNFe, "tpNF");
    if (Versao3()) ide.idDest = c.Cod(StrToDestinoOperacao, "idDest");
    ide.cMunFG = c.I("cMunFG");
    ide.tpImp = c.Cod(StrToTipoImpressao, "tpImp");
    ide.tpEmis = c.Cod(StrToTipoEmissao, "tpEmis");
    ide.cDV = c.I("cDV");
    ide.tpAmb = c.Cod(StrToTipoAmbiente, "tpAmb");
    ide.finNFe = c.Cod(StrToFinalidadeNFe, "finNFe");
    if (Versao3()) {
        ide.indFinal = c.Cod(StrToConsumidorFinal, "indFinal");
        ide.indPres = c.Cod(StrToPresencaComprador, "indPres");
    }
    ide.procEmi = c.Cod(StrToProcessoEmissao, "procEmi");
    ide.verProc = c.S("verProc");
    ide.dhCont = c.DatHor("dhCont");
    ide.fusoCont = {ide.dhCont, FusoDe(c.S("dhCont"))};
    ide.xJust = c.S("xJust");
    // Last, because choosing the NFref groups moves the reader off ide, and the reads above would
    // then look in the wrong place.
    LerNFref();
}

// refNF and refNFP are groups, yet they are first read as a field to see whether they have
// content; their inner fields are then taken from the NFref group itself. ide is chosen again
// beforehand so that the level 2 search has its parent at level 1.
void TNFeR::LerNFref() {
    TCampos c(*FLeitor);
    FNFe.Ide.NFref.Clear();
    c.Grupo(1, "ide");
    for (int n = 1; c.Grupo(2, "NFref", n); ++n) {
        TNFrefCollectionItem& r = FNFe.Ide.NFref.Add();
        r.refNFe = c.E("refNFe");
        if (!rtl::Trim(c.E("refNF")).empty()) {
            r.RefNF.cUF = c.I("cUF");
            r.RefNF.AAMM = c.E("AAMM");
            r.RefNF.CNPJ = c.E("CNPJ");
            const std::string mod = ExtrairDigitos(c.E("mod"));
            r.RefNF.modelo = mod.empty() ? 55 : c.I("mod");
            r.RefNF.serie = c.I("serie");
            r.RefNF.nNF = c.I("nNF");
        }
        if (!rtl::Trim(c.E("refNFP")).empty()) {
            r.RefNFP.cUF = c.I("cUF");
            r.RefNFP.AAMM = c.E("AAMM");
            r.RefNFP.CNPJCPF = c.CNPJCPF();
            r.RefNFP.IE = c.E("IE");
            r.RefNFP.modelo = rtl::IntToStr(c.I("mod"));
            r.RefNFP.serie = c.I("serie");
            r.RefNFP.nNF = c.I("nNF");
        }
        r.refCTe = c.E("refCTe");
        r.RefECF.modelo = c.Cod(StrToECFModRef, "mod");
        r.RefECF.nECF = c.S("nECF");
        r.RefECF.nCOO = c.S("nCOO");
    }
}

namespace {

// Works on the group the caller has just chosen. When that group is missing the method is not
// called, so the defaults for the country are not filled in either.
void LerEndereco(TCampos& c, TEndereco& e) {
    e.xLgr = c.S("xLgr");
    e.nro = c.S("nro");
    e.xCpl = c.S("xCpl");
    e.xBairro = c.S("xBairro");
    e.cMun = c.I("cMun");
    e.xMun = c.S("xMun");
    e.UF = c.S("UF");
    e.CEP = c.I("CEP");
    e.cPais = c.I("cPais");
    // Code and name are tested separately, so an address that has 1058 but no name still gets
    // BRASIL.
    if (e.cPais == 0) e.cPais = 1058;
    e.xPais = c.S("xPais");
    if (e.xPais.empty()) e.xPais = "BRASIL";
    e.fone = c.S("fone");
}

}  // namespace

void TNFeR::LerEmit() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "emit")) return;
    TEmit& e = FNFe.Emit;
    e.CNPJCPF = c.CNPJCPF();
    e.xNome = c.S("xNome");
    e.xFant = c.S("xFant");
    e.IE = c.S("IE");
    e.IEST = c.S("IEST");
    e.IM = c.S("IM");
    e.CNAE = c.S("CNAE");
    e.CRT = c.Cod(StrToCRT, "CRT");
    c.Grupo(1, "emit");
    if (c.Grupo(2, "enderEmit")) LerEndereco(c, e.EnderEmit);
}

void TNFeR::LerAvulsa() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "avulsa")) return;
    TAvulsa& a = FNFe.Avulsa;
    a.CNPJ = c.S("CNPJ");
    a.xOrgao = c.S("xOrgao");
    a.matr = c.S("matr");
    a.xAgente = c.S("xAgente");
    a.fone = c.S("fone");
    a.UF = c.S("UF");
    a.nDAR = c.S("nDAR");
    a.dEmi = c.Dat("dEmi");
    a.vDAR = c.C("vDAR");
    a.repEmi = c.S("repEmi");
    a.dPag = c.Dat("dPag");
}

void TNFeR::LerDest() {
    TCampos c(*FLeitor);
    TDest& d = FNFe.Dest;
    if (!c.Grupo(1, "dest")) {
        // Without a recipient there is no indIEDest to read, so the recipient is set as a
        // non-contributor instead of keeping an earlier value.
        d.indIEDest = inNaoContribuinte;
        return;
    }
    d.CNPJCPF = c.CNPJCPF();
    if (Versao3()) d.idEstrangeiro = c.S("idEstrangeiro");
    d.xNome = c.S("xNome");
    if (Versao3()) d.indIEDest = c.Cod(StrToindIEDest, "indIEDest");
    d.IE = c.S("IE");
    d.ISUF = c.S("ISUF");
    if (Versao3()) d.IM = c.S("IM");
    d.Email = c.S("email");
    c.Grupo(1, "dest");
    if (c.Grupo(2, "enderDest")) LerEndereco(c, d.EnderDest);
}

void TNFeR::LerLocal(TLocal& local, const char* grupo) {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, grupo)) return;
    local.CNPJCPF = c.CNPJCPF();
    local.xLgr = c.S("xLgr");
    local.nro = c.S("nro");
    local.xCpl = c.S("xCpl");
    local.xBairro = c.S("xBairro");
    local.cMun = c.I("cMun");
    local.xMun = c.S("xMun");
    local.UF = c.S("UF");
}

// The list is cleared first so that reading a second document does not add to the first. The loop
// asks for item 1, 2, 3 and ends at the first number that is not there.
void TNFeR::LerautXML() {
    TCampos c(*FLeitor);
    FNFe.autXML.Clear();
    for (int n = 1; c.Grupo(1, "autXML", n); ++n) FNFe.autXML.Add().CNPJCPF = c.CNPJCPF();
}

// Cuts the items out of the document by text search and gives them to the reader one at a time, so
// a search inside an item cannot meet the tags of another.
void TNFeR::LerDet() {
    TLeitor& l = *FLeitor;
    const std::string documento = l.Arquivo;
    const std::string abre = "<det nItem=";
    std::string trecho;
    const size_t inicio = documento.find(abre);
    // Items lie between the first det and total. If either is missing or total comes first, trecho
    // stays empty and no item is read. CR LF pairs are removed from the piece before it is split.
    const size_t total = documento.find("<total");
    if (inicio != std::string::npos && total != std::string::npos && total > inicio)
        trecho = rtl::StringReplace(documento.substr(inicio, total - inicio), "\r\n", "", rtl::rfReplaceAll);
    // Gives the first item still in trecho, or an empty text when none is left. The 6 added is the
    // length of the closing det tag; if that is missing, the rest of trecho is taken. The closing
    // bracket in the search keeps detExport from matching.
    auto proximo = [&]() {
        const size_t a = trecho.find(abre);
        if (a == std::string::npos) return std::string();
        const size_t f = trecho.find("</det>", a);
        return f == std::string::npos ? trecho.substr(a) : trecho.substr(a, f + 6 - a);
    };

    FNFe.Det.Clear();
    int k = 0;
    std::string item = proximo();
    while (item.find(abre) != std::string::npos) {
        l.Arquivo = "Item " + item;
        // item begins with the opening text, whose length is 11, so the first quote is normally at
        // index 11. For nItem="12" q is 11, q2 is 14 and numero is 12.
        const size_t q = item.find(FAspas, abre.size());
        const size_t q2 = q == std::string::npos ? q : item.find(FAspas, q + 1);
        const std::string numero =
            (q == std::string::npos || q2 == std::string::npos) ? std::string() : item.substr(q + 1, q2 - q - 1);
        const int n = rtl::StrToInt(numero);
        // The item has to leave trecho before proximo is called again, or it would be returned
        // once more and the loop would not end.
        trecho.erase(trecho.find(item), item.size());
        const std::string seguinte = proximo();
        // The opening tag is searched with its attribute, while the closing tag is a bare det, so
        // both names are passed. The quote has to match the document's, or the search text would
        // not occur in it.
        l.rExtrai(1, "det nItem=" + std::string(1, FAspas) + rtl::IntToStr(n) + std::string(1, FAspas), "det");
        TDetCollectionItem& det = FNFe.Det.Add();
        // Items are numbered by position, not by the nItem attribute: attributes 5 and 7 become 1
        // and 2.
        det.Prod.nItem = k + 1;
        LerItem(det);
        ++k;
        item = seguinte;
    }
    // LerTotal and the methods after it search the whole document, so Arquivo has to be put back;
    // otherwise they would see the last item.
    l.Arquivo = documento;
}

void TNFeR::LerItem(TDetCollectionItem& det) {
    TLeitor& l = *FLeitor;
    TCampos c(l);
    // Kept because LerProd goes deep into subgroups and the reader has to return to the det group
    // afterwards. infAdProd is read before that, directly from det.
    const std::string grupoItem = l.Grupo;
    det.infAdProd = c.S("infAdProd");
    if (c.Grupo(2, "prod")) LerProd(det.Prod);
    l.Grupo = grupoItem;
    LerImposto(det);
    // The returned tax has its own IPI group at level 3 under impostoDevol. LerImposto reads the
    // IPI of imposto, so the two do not mix.
    if (c.Grupo(2, "impostoDevol")) {
        det.pDevol = c.C("pDevol");
        if (c.Grupo(3, "IPI")) det.vIPIDevol = c.C("vIPIDevol");
    }
}

// The fields directly in prod come first, because the first NVE search already moves the reader to
// a smaller group. From there on each list or group is chosen at level 3 under prod, which LerItem
// chose at level 2.
void TNFeR::LerProd(TProd& p) {
    TLeitor& l = *FLeitor;
    TCampos c(l);
    p.cProd = c.S("cProd");
    p.cEAN = c.S("cEAN");
    p.xProd = c.S("xProd");
    p.NCM = c.S("NCM");
    p.CEST = c.S("CEST");
    p.EXTIPI = c.S("EXTIPI");
    p.CFOP = c.E("CFOP");
    p.uCom = c.S("uCom");
    p.qCom = c.C("qCom");
    p.vUnCom = c.F("vUnCom");
    p.vProd = c.C("vProd");
    p.cEANTrib = c.S("cEANTrib");
    p.uTrib = c.S("uTrib");
    p.qTrib = c.C("qTrib");
    p.vUnTrib = c.F("vUnTrib");
    p.vFrete = c.C("vFrete");
    p.vSeg = c.C("vSeg");
    p.vDesc = c.C("vDesc");
    p.vOutro = c.C("vOutro");
    p.IndTot = c.Cod(StrToIndicadorTotal, "indTot");
    p.xPed = c.S("xPed");
    p.nItemPed = c.S("nItemPed");
    p.nRECOPI = c.S("nRECOPI");
    p.nFCI = c.S("nFCI");

    p.NVE.Clear();
    for (int n = 1; c.Grupo(3, "NVE", n); ++n) p.NVE.Add().NVE = c.S("NVE");

    p.DI.Clear();
    // The fields of DI itself are read before its adi groups are chosen. adi is searched at level
    // 4, so the additions found belong to the DI of this round.
    for (int n = 1; c.Grupo(3, "DI", n); ++n) {
        TDICollectionItem& d = p.DI.Add();
        d.nDi = c.S("nDI");
        d.dDi = c.Dat("dDI");
        d.xLocDesemb = c.S("xLocDesemb");
        d.UFDesemb = c.S("UFDesemb");
        d.dDesemb = c.Dat("dDesemb");
        d.tpViaTransp = c.CodInt(StrToTipoViaTransp, "tpViaTransp");
        d.vAFRMM = c.C("vAFRMM");
        d.tpIntermedio = c.CodInt(StrToTipoIntermedio, "tpIntermedio");
        d.CNPJ = c.CNPJCPF();
        d.UFTerceiro = c.S("UFTerceiro");
        d.cExportador = c.S("cExportador");
        for (int m = 1; c.Grupo(4, "adi", m); ++m) {
            TAdiCollectionItem& a = d.adi.Add();
            a.nAdicao = c.I("nAdicao");
            a.nSeqAdi = c.I("nSeqAdic");
            a.cFabricante = c.S("cFabricante");
            a.vDescDI = c.C("vDescDI");
            a.nDraw = c.S("nDraw");
        }
    }

    p.detExport.Clear();
    for (int n = 1; c.Grupo(3, "detExport", n); ++n) {
        TdetExportCollectionItem& e = p.detExport.Add();
        // nDraw lies in detExport itself and is read before exportInd is chosen, where the other
        // three fields are.
        e.nDraw = c.S("nDraw");
        c.Grupo(4, "exportInd");
        e.nRE = c.S("nRE");
        e.chNFe = c.S("chNFe");
        e.qExport = c.C("qExport");
    }

    p.rastro.Clear();
    for (int n = 1; c.Grupo(3, "rastro", n); ++n) {
        TrastroCollectionItem& r = p.rastro.Add();
        r.nLote = c.S("nLote");
        r.qLote = c.C("qLote");
        r.dFab = c.Dat("dFab");
        r.dVal = c.Dat("dVal");
    }

    if (c.Grupo(3, "veicProd")) {
        TveicProd& v = p.veicProd;
        v.tpOP = c.Cod(StrToTipoOperacao, "tpOp");
        v.chassi = c.S("chassi");
        v.cCor = c.S("cCor");
        v.xCor = c.S("xCor");
        v.pot = c.S("pot");
        v.Cilin = c.S("cilin");
        v.pesoL = c.S("pesoL");
        v.pesoB = c.S("pesoB");
        v.nSerie = c.S("nSerie");
        v.tpComb = c.S("tpComb");
        v.nMotor = c.S("nMotor");
        v.CMT = c.S("CMT");
        v.dist = c.S("dist");
        v.anoMod = c.I("anoMod");
        v.anoFab = c.I("anoFab");
        v.tpPint = c.S("tpPint");
        v.tpVeic = c.I("tpVeic");
        v.espVeic = c.I("espVeic");
        v.VIN = c.S("VIN");
        v.condVeic = c.Cod(StrToCondicaoVeiculo, "condVeic");
        v.cMod = c.S("cMod");
        v.cCorDENATRAN = c.S("cCorDENATRAN");
        v.lota = c.I("lota");
        v.tpRest = c.I("tpRest");
    }

    p.med.Clear();
    for (int n = 1; c.Grupo(3, "med", n); ++n) {
        TmedCollectionItem& m = p.med.Add();
        m.cProdANVISA = c.S("cProdANVISA");
        m.nLote = c.S("nLote");
        m.qLote = c.C("qLote");
        m.dFab = c.Dat("dFab");
        m.dVal = c.Dat("dVal");
        m.vPMC = c.C("vPMC");
    }

    p.arma.Clear();
    for (int n = 1; c.Grupo(3, "arma", n); ++n) {
        TarmaCollectionItem& a = p.arma.Add();
        a.tpArma = c.Cod(StrToTipoArma, "tpArma");
        a.nSerie = c.S("nSerie");
        a.nCano = c.S("nCano");
        a.descr = c.S("descr");
    }

    if (c.Grupo(3, "comb")) {
        TComb& cb = p.comb;
        const std::string grupoComb = l.Grupo;
        cb.cProdANP = c.I("cProdANP");
        cb.pMixGN = c.C("pMixGN");
        cb.descANP = c.S("descANP");
        cb.pGLP = c.C("pGLP");
        cb.pGNn = c.C("pGNn");
        cb.pGNi = c.C("pGNi");
        cb.vPart = c.C("vPart");
        cb.CODIF = c.E("CODIF");
        cb.qTemp = c.C("qTemp");
        cb.UFcons = c.S("UFCons");
        // A default for documents without an ICMSCons group. When that group is present, its own
        // UFCons replaces this value below.
        cb.ICMSCons.UFcons = cb.UFcons;
        if (c.Grupo(4, "CIDE")) {
            cb.CIDE.qBCProd = c.C("qBCProd");
            cb.CIDE.vAliqProd = c.C("vAliqProd");
            cb.CIDE.vCIDE = c.C("vCIDE");
        }
        if (c.Grupo(4, "encerrante")) {
            cb.encerrante.nBico = c.I("nBico");
            cb.encerrante.nBomba = c.I("nBomba");
            cb.encerrante.nTanque = c.I("nTanque");
            cb.encerrante.vEncIni = c.C("vEncIni");
            cb.encerrante.vEncFin = c.C("vEncFin");
        }
        if (c.Grupo(4, "ICMSComb")) {
            cb.ICMS.vBCICMS = c.C("vBCICMS");
            cb.ICMS.vICMS = c.C("vICMS");
            cb.ICMS.vBCICMSST = c.C("vBCICMSST");
            cb.ICMS.vICMSST = c.C("vICMSST");
        }
        if (c.Grupo(4, "ICMSInter")) {
            cb.ICMSInter.vBCICMSSTDest = c.C("vBCICMSSTDest");
            cb.ICMSInter.vICMSSTDest = c.C("vICMSSTDest");
        }
        if (c.Grupo(4, "ICMSCons")) {
            cb.ICMSCons.vBCICMSSTCons = c.C("vBCICMSSTCons");
            cb.ICMSCons.vICMSSTCons = c.C("vICMSSTCons");
            cb.ICMSCons.UFcons = c.S("UFCons");
        }
        l.Grupo = grupoComb;
    }
}

// Each tax is a level 3 group under imposto, looked for by name; one that is absent leaves its
// part of the item as it was. Within a block the fields must follow the search for their own
// group.
void TNFeR::LerImposto(TDetCollectionItem& det) {
    TLeitor& l = *FLeitor;
    TCampos c(l);
    if (!c.Grupo(2, "imposto")) return;
    TImposto& imp = det.Imposto;
    imp.vTotTrib = c.C("vTotTrib");

    // The inner element that carries the tax situation is not examined. Fields are asked for by
    // name in the whole ICMS group, those of CST and of CSOSN alike, whichever of them the
    // document has.
    if (c.Grupo(3, "ICMS")) {
        TICMS& i = imp.ICMS;
        i.orig = c.Cod(StrToOrigemMercadoria, "orig");
        i.CST = c.Cod(StrToCSTIcmsDFe, "CST");
        i.CSOSN = c.CodInt(StrToCSOSNIcms, "CSOSN");
        i.modBC = c.Cod(StrToDeterminacaoBaseIcms, "modBC");
        i.pRedBC = c.C("pRedBC");
        i.vBC = c.C("vBC");
        i.pICMS = c.C("pICMS");
        i.vICMSOp = c.C("vICMSOp");
        i.pDif = c.C("pDif");
        i.vICMSDif = c.C("vICMSDif");
        i.vICMS = c.C("vICMS");
        i.vBCFCP = c.C("vBCFCP");
        i.pFCP = c.C("pFCP");
        i.vFCP = c.C("vFCP");
        i.modBCST = c.Cod(StrToDeterminacaoBaseIcmsST, "modBCST");
        i.pMVAST = c.C("pMVAST");
        i.pRedBCST = c.C("pRedBCST");
        i.vBCST = c.C("vBCST");
        i.pICMSST = c.C("pICMSST");
        i.vICMSST = c.C("vICMSST");
        i.vBCFCPST = c.C("vBCFCPST");
        i.pFCPST = c.C("pFCPST");
        i.vFCPST = c.C("vFCPST");
        i.UFST = c.S("UFST");
        i.pBCOp = c.C("pBCOp");
        i.vBCSTRet = c.C("vBCSTRet");
        i.vICMSSTRet = c.C("vICMSSTRet");
        i.vICMSDeson = c.C("vICMSDeson");
        i.vBCFCPSTRet = c.C("vBCFCPSTRet");
        i.pFCPSTRet = c.C("pFCPSTRet");
        i.vFCPSTRet = c.C("vFCPSTRet");
        i.pST = c.C("pST");
        i.motDesICMS = c.Cod(StrToMotivoDesoneracaoICMS, "motDesICMS");
        i.pCredSN = c.C("pCredSN");
        i.vCredICMSSN = c.C("vCredICMSSN");
        i.vBCSTDest = c.C("vBCSTDest");
        i.vICMSSTDest = c.C("vICMSSTDest");
        // The XML writes the same CST for an ordinary case and a special one, so the other fields
        // decide. CST 10 with UFST SP becomes cstPart10; CST 41 with vBCSTRet 100.00 becomes
        // cstRep41, and with the four amounts at zero it stays cst41. The test has to follow the
        // reads above, since it depends on them.
        if (i.CST == cst10 && !i.UFST.empty())
            i.CST = cstPart10;
        else if (i.CST == cst90 && !i.UFST.empty())
            i.CST = cstPart90;
        else if (i.CST == cst41 && (i.vBCSTRet > 0 || i.vICMSSTRet > 0 || i.vBCSTDest > 0 || i.vICMSSTDest > 0))
            i.CST = cstRep41;
    }

    if (c.Grupo(3, "ICMSUFDest")) {
        TICMSUFDest& d = imp.ICMSUFDest;
        d.vBCUFDest = c.C("vBCUFDest");
        d.vBCFCPUFDest = c.C("vBCFCPUFDest");
        d.pFCPUFDest = c.C("pFCPUFDest");
        d.pICMSUFDest = c.C("pICMSUFDest");
        d.pICMSInter = c.C("pICMSInter");
        d.pICMSInterPart = c.C("pICMSInterPart");
        d.vFCPUFDest = c.C("vFCPUFDest");
        d.vICMSUFDest = c.C("vICMSUFDest");
        d.vICMSUFRemet = c.C("vICMSUFRemet");
    }

    if (c.Grupo(3, "IPI")) {
        TIPI& p = imp.IPI;
        p.clEnq = c.S("clEnq");
        p.CNPJProd = c.S("CNPJProd");
        p.cSelo = c.S("cSelo");
        p.qSelo = c.I("qSelo");
        p.cEnq = c.S("cEnq");
        // Stands when the group has neither IPITrib nor IPINT: ipi53 for an incoming document,
        // ipi03 otherwise. When one of them is found, its CST replaces this value.
        p.CST = FNFe.Ide.tpNF == tnEntrada ? ipi53 : ipi03;
        if (c.Grupo(3, "IPITrib")) {
            p.CST = c.Cod(StrToCstIpiDFe, "CST");
            p.vBC = c.C("vBC");
            p.qUnid = c.C("qUnid");
            p.vUnid = c.C("vUnid");
            p.pIPI = c.C("pIPI");
            p.vIPI = c.C("vIPI");
        }
        if (c.Grupo(3, "IPINT")) p.CST = c.Cod(StrToCstIpiDFe, "CST");
    }

    if (c.Grupo(3, "II")) {
        imp.II.vBc = c.C("vBC");
        imp.II.vDespAdu = c.C("vDespAdu");
        imp.II.vII = c.C("vII");
        imp.II.vIOF = c.C("vIOF");
    }

    // As with ICMS, the inner element is not examined: a rate on value uses vBC and pPIS, a rate
    // on quantity uses qBCProd and vAliqProd, and both pairs are read here.
    if (c.Grupo(3, "PIS")) {
        imp.PIS.CST = c.Cod(StrToCstPisDFe, "CST");
        imp.PIS.vBC = c.C("vBC");
        imp.PIS.pPIS = c.C("pPIS");
        imp.PIS.vPIS = c.C("vPIS");
        imp.PIS.qBCProd = c.C("qBCProd");
        imp.PIS.vAliqProd = c.C("vAliqProd");
    }

    if (c.Grupo(3, "PISST")) {
        imp.PISST.vBc = c.C("vBC");
        imp.PISST.pPis = c.C("pPIS");
        imp.PISST.qBCProd = c.C("qBCProd");
        imp.PISST.vAliqProd = c.C("vAliqProd");
        imp.PISST.vPIS = c.C("vPIS");
    }

    if (c.Grupo(3, "COFINS")) {
        imp.COFINS.CST = c.Cod(StrToCstCofinsDFe, "CST");
        imp.COFINS.vBC = c.C("vBC");
        imp.COFINS.pCOFINS = c.C("pCOFINS");
        imp.COFINS.qBCProd = c.C("qBCProd");
        imp.COFINS.vAliqProd = c.C("vAliqProd");
        imp.COFINS.vCOFINS = c.C("vCOFINS");
    }

    if (c.Grupo(3, "COFINSST")) {
        imp.COFINSST.vBC = c.C("vBC");
        imp.COFINSST.pCOFINS = c.C("pCOFINS");
        imp.COFINSST.qBCProd = c.C("qBCProd");
        imp.COFINSST.vAliqProd = c.C("vAliqProd");
        imp.COFINSST.vCOFINS = c.C("vCOFINS");
    }

    if (c.Grupo(3, "ISSQN")) {
        TISSQN& s = imp.ISSQN;
        s.vBC = c.C("vBC");
        s.vAliq = c.C("vAliq");
        s.vISSQN = c.C("vISSQN");
        s.cMunFG = c.I("cMunFG");
        s.cListServ = c.S("cListServ");
        // cSitTrib belongs to the 2.00 layout and indISS to that of 3.10. Both are read without a
        // version test.
        s.cSitTrib = c.Cod(StrToISSQNcSitTrib, "cSitTrib");
        s.vDeducao = c.C("vDeducao");
        s.vOutro = c.C("vOutro");
        s.vDescIncond = c.C("vDescIncond");
        s.vDescCond = c.C("vDescCond");
        s.vISSRet = c.C("vISSRet");
        s.indISS = c.Cod(StrToindISS, "indISS");
        s.cServico = c.S("cServico");
        s.cMun = c.I("cMun");
        s.cPais = c.I("cPais");
        s.nProcesso = c.S("nProcesso");
        s.indIncentivo = c.Cod(StrToindIncentivo, "indIncentivo");
    }
}

void TNFeR::LerTotal() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "total")) return;
    if (c.Grupo(2, "ICMSTot")) {
        TICMSTot& t = FNFe.Total.ICMSTot;
        t.vBC = c.C("vBC");
        t.vICMS = c.C("vICMS");
        t.vICMSDeson = c.C("vICMSDeson");
        t.vFCPUFDest = c.C("vFCPUFDest");
        t.vICMSUFDest = c.C("vICMSUFDest");
        t.vICMSUFRemet = c.C("vICMSUFRemet");
        t.vFCP = c.C("vFCP");
        t.vBCST = c.C("vBCST");
        t.vST = c.C("vST");
        t.vFCPST = c.C("vFCPST");
        t.vFCPSTRet = c.C("vFCPSTRet");
        t.vProd = c.C("vProd");
        t.vFrete = c.C("vFrete");
        t.vSeg = c.C("vSeg");
        t.vDesc = c.C("vDesc");
        t.vII = c.C("vII");
        t.vIPI = c.C("vIPI");
        t.vIPIDevol = c.C("vIPIDevol");
        t.vPIS = c.C("vPIS");
        t.vCOFINS = c.C("vCOFINS");
        t.vOutro = c.C("vOutro");
        t.vNF = c.C("vNF");
        t.vTotTrib = c.C("vTotTrib");
    }
    // total is chosen again before each further subgroup, so ISSQNtot and retTrib are looked for
    // under total whether or not the previous one was present.
    c.Grupo(1, "total");
    if (c.Grupo(2, "ISSQNtot")) {
        TISSQNtot& t = FNFe.Total.ISSQNtot;
        t.vServ = c.C("vServ");
        t.vBC = c.C("vBC");
        t.vISS = c.C("vISS");
        t.vPIS = c.C("vPIS");
        t.vCOFINS = c.C("vCOFINS");
        if (Versao3()) {
            t.dCompet = c.Dat("dCompet");
            t.vDeducao = c.C("vDeducao");
            t.vOutro = c.C("vOutro");
            t.vDescIncond = c.C("vDescIncond");
            t.vDescCond = c.C("vDescCond");
            t.vISSRet = c.C("vISSRet");
            t.cRegTrib = c.Cod(StrToRegTribISSQN, "cRegTrib");
        }
    }
    c.Grupo(1, "total");
    if (c.Grupo(2, "retTrib")) {
        TretTrib& r = FNFe.Total.retTrib;
        r.vRetPIS = c.C("vRetPIS");
        r.vRetCOFINS = c.C("vRetCOFINS");
        r.vRetCSLL = c.C("vRetCSLL");
        r.vBCIRRF = c.C("vBCIRRF");
        r.vIRRF = c.C("vIRRF");
        r.vBCRetPrev = c.C("vBCRetPrev");
        r.vRetPrev = c.C("vRetPrev");
    }
}

void TNFeR::LerTransp() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "transp")) return;
    TTransp& t = FNFe.Transp;
    t.modFrete = c.Cod(StrToModalidadeFrete, "modFrete");
    t.vagao = c.S("vagao");
    t.balsa = c.S("balsa");
    if (c.Grupo(2, "transporta")) {
        t.Transporta.CNPJCPF = c.CNPJCPF();
        t.Transporta.xNome = c.S("xNome");
        t.Transporta.IE = c.S("IE");
        t.Transporta.xEnder = c.S("xEnder");
        t.Transporta.xMun = c.S("xMun");
        t.Transporta.UF = c.S("UF");
    }
    c.Grupo(1, "transp");
    if (c.Grupo(2, "retTransp")) {
        t.retTransp.vServ = c.C("vServ");
        t.retTransp.vBCRet = c.C("vBCRet");
        t.retTransp.pICMSRet = c.C("pICMSRet");
        t.retTransp.vICMSRet = c.C("vICMSRet");
        t.retTransp.CFOP = c.E("CFOP");
        t.retTransp.cMunFG = rtl::StrToInt(c.S("cMunFG"));
    }
    c.Grupo(1, "transp");
    if (c.Grupo(2, "veicTransp")) {
        t.veicTransp.placa = c.S("placa");
        t.veicTransp.UF = c.S("UF");
        t.veicTransp.RNTC = c.S("RNTC");
    }
    c.Grupo(1, "transp");
    t.Reboque.Clear();
    for (int n = 1; c.Grupo(2, "reboque", n); ++n) {
        TreboqueCollectionItem& r = t.Reboque.Add();
        r.placa = c.S("placa");
        r.UF = c.S("UF");
        r.RNTC = c.S("RNTC");
    }
    c.Grupo(1, "transp");
    t.Vol.Clear();
    // The fields of the volume are read first, then its seals at level 3 under this vol. The next
    // round chooses a new vol at level 2.
    for (int n = 1; c.Grupo(2, "vol", n); ++n) {
        TVolCollectionItem& v = t.Vol.Add();
        v.qVol = c.I("qVol");
        v.esp = c.S("esp");
        v.marca = c.S("marca");
        v.nVol = c.S("nVol");
        v.pesoL = c.C("pesoL");
        v.pesoB = c.C("pesoB");
        for (int m = 1; c.Grupo(3, "lacres", m); ++m) v.Lacres.Add().nLacre = c.S("nLacre");
    }
}

void TNFeR::LerCobr() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "cobr")) return;
    // fat and dup are searched at level 1 like cobr itself, so cobr needs no second selection
    // between them. The first test just ends the method when there is no billing group.
    if (c.Grupo(1, "fat")) {
        FNFe.Cobr.Fat.nFat = c.S("nFat");
        FNFe.Cobr.Fat.vOrig = c.C("vOrig");
        FNFe.Cobr.Fat.vDesc = c.C("vDesc");
        FNFe.Cobr.Fat.vLiq = c.C("vLiq");
    }
    FNFe.Cobr.Dup.Clear();
    for (int n = 1; c.Grupo(1, "dup", n); ++n) {
        TDupCollectionItem& d = FNFe.Cobr.Dup.Add();
        d.nDup = c.S("nDup");
        d.dVenc = c.Dat("dVenc");
        d.vDup = c.C("vDup");
    }
}

void TNFeR::LerPag() {
    TCampos c(*FLeitor);
    FNFe.pag.Clear();
    // card lies one level below the payment it belongs to: level 3 under detPag, level 2 under
    // pag. This is called last for a payment, because it moves the reader away from tPag and vPag.
    auto lerCartao = [&](TpagCollectionItem& p, int nivel) {
        if (!c.Grupo(nivel, "card")) return;
        p.tpIntegra = c.Cod(StrTotpIntegra, "tpIntegra");
        p.CNPJ = c.S("CNPJ");
        p.tBand = c.Cod(StrToBandeiraCartao, "tBand");
        p.cAut = c.S("cAut");
    };
    if (FNFe.infNFe.Versao() >= 4.00) {
        // One pag group: a detPag per payment, the change once, kept with the first payment.
        if (!c.Grupo(1, "pag")) return;
        // Read while pag is current, before the first detPag is chosen. With payments of 60.00 and
        // 50.00 and a vTroco of 10.00, the first payment gets the 10.00 and the second is not
        // given one.
        const rtl::Currency troco = c.C("vTroco");
        for (int n = 1; c.Grupo(2, "detPag", n); ++n) {
            TpagCollectionItem& p = FNFe.pag.Add();
            p.tPag = c.Cod(StrToFormaPagamento, "tPag");
            p.vPag = c.C("vPag");
            if (n == 1) p.vTroco = troco;
            lerCartao(p, 3);
        }
        // "90" with nothing paid is what the writer puts for a document without payments.
        if (FNFe.pag.Count() == 1 && FNFe.pag[0].tPag == fpSemPagamento && FNFe.pag[0].vPag == 0 &&
            FNFe.pag[0].vTroco == 0)
            FNFe.pag.Clear();
        return;
    }
    // Below 4.00 the pag group itself repeats, one for each payment, so the change is read from
    // the same group.
    for (int n = 1; c.Grupo(1, "pag", n); ++n) {
        TpagCollectionItem& p = FNFe.pag.Add();
        p.tPag = c.Cod(StrToFormaPagamento, "tPag");
        p.vPag = c.C("vPag");
        p.vTroco = c.C("vTroco");
        lerCartao(p, 2);
    }
}

void TNFeR::LerInfAdic() {
    TLeitor& l = *FLeitor;
    TCampos c(l);
    if (!c.Grupo(1, "infAdic")) return;
    TInfAdic& a = FNFe.InfAdic;
    a.infAdFisco = c.S("infAdFisco");
    a.infCpl = c.S("infCpl");
    a.obsCont.Clear();
    for (int n = 1; c.Grupo(2, "obsCont", n); ++n) {
        TobsContCollectionItem& o = a.obsCont.Add();
        // xCampo is an attribute of obsCont, not an element, so it is taken with rAtributo from
        // the group just chosen; xTexto is an inner element.
        o.xCampo = VarToStr(l.rAtributo("xCampo"));
        o.xTexto = c.S("xTexto");
    }
    a.obsFisco.Clear();
    for (int n = 1; c.Grupo(2, "obsFisco", n); ++n) {
        TobsFiscoCollectionItem& o = a.obsFisco.Add();
        o.xCampo = VarToStr(l.rAtributo("xCampo"));
        o.xTexto = c.S("xTexto");
    }
    a.procRef.Clear();
    for (int n = 1; c.Grupo(2, "procRef", n); ++n) {
        TprocRefCollectionItem& p = a.procRef.Add();
        p.nProc = c.S("nProc");
        p.indProc = c.Cod(StrToIndicadorProcesso, "indProc");
    }
}

void TNFeR::LerExporta() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "exporta")) return;
    TExporta& e = FNFe.exporta;
    // UFEmbarq and xLocEmbarq are the names of 2.00, the other three those of 3.10. They are read
    // without a version test, so a document fills the ones it has.
    e.UFembarq = c.S("UFEmbarq");
    e.xLocEmbarq = c.S("xLocEmbarq");
    e.UFSaidaPais = c.S("UFSaidaPais");
    e.xLocExporta = c.S("xLocExporta");
    e.xLocDespacho = c.S("xLocDespacho");
}

void TNFeR::LerCompra() {
    TCampos c(*FLeitor);
    if (!c.Grupo(1, "compra")) return;
    FNFe.compra.xNEmp = c.S("xNEmp");
    FNFe.compra.xPed = c.S("xPed");
    FNFe.compra.xCont = c.S("xCont");
}

void TNFeR::LerCana() {
    TLeitor& l = *FLeitor;
    TCampos c(l);
    if (!c.Grupo(1, "cana")) return;
    TCana& k = FNFe.cana;
    k.safra = c.S("safra");
    k.ref = c.S("ref");
    k.qTotMes = c.F("qTotMes");
    k.qTotAnt = c.F("qTotAnt");
    k.qTotGer = c.F("qTotGer");
    k.vFor = c.C("vFor");
    k.vTotDed = c.C("vTotDed");
    k.vLiqFor = c.C("vLiqFor");
    k.fordia.Clear();
    for (int n = 1; c.Grupo(2, "forDia", n); ++n) {
        TForDiaCollectionItem& f = k.fordia.Add();
        f.dia = rtl::StrToInt(VarToStr(l.rAtributo("dia")));
        f.qtde = c.C("qtde");
    }
    // Back to cana after the last forDia search, so that deduc at level 2 has its parent chosen.
    c.Grupo(1, "cana");
    k.deduc.Clear();
    for (int n = 1; c.Grupo(2, "deduc", n); ++n) {
        TDeducCollectionItem& d = k.deduc.Add();
        d.xDed = c.S("xDed");
        d.vDed = c.C("vDed");
    }
}

void TNFeR::LerAssinatura() {
    TLeitor& l = *FLeitor;
    TCampos c(l);
    // The signature lies outside infNFe, so the whole document becomes the current group. This
    // needs the document that LerDet put back in Arquivo.
    l.Grupo = l.Arquivo;
    FNFe.signature.URI = VarToStr(l.rAtributo("Reference URI="));
    FNFe.signature.DigestValue = c.S("DigestValue");
    FNFe.signature.SignatureValue = c.S("SignatureValue");
    FNFe.signature.X509Certificate = c.S("X509Certificate");
}

void TNFeR::LerProtocolo() {
    TCampos c(*FLeitor);
    if (c.Grupo(1, "infNFeSupl")) {
        std::string qr = c.S("qrCode");
        // The text may be wrapped in CDATA. The opening mark has 9 characters and the closing one
        // 3; each is removed where it is found, and a text without them is kept as it is.
        const size_t a = qr.find("<![CDATA[");
        if (a != std::string::npos) qr.erase(a, 9);
        const size_t b = qr.find("]]>");
        if (b != std::string::npos) qr.erase(b, 3);
        FNFe.infNFeSupl.qrCode = qr;
        FNFe.infNFeSupl.urlChave = c.S("urlChave");
    }
    // A document without a protocol ends here and procNFe stays as it was. That is the normal case
    // for one not yet authorized.
    if (!c.Grupo(1, "protNFe")) return;
    TProcNFe& p = FNFe.procNFe;
    p.tpAmb = c.Cod(StrToTipoAmbiente, "tpAmb");
    p.verAplic = c.S("verAplic");
    p.chNFe = c.S("chNFe");
    p.dhRecbto = c.DatHor("dhRecbto");
    p.nProt = c.S("nProt");
    p.digVal = c.S("digVal");
    p.cStat = c.I("cStat");
    p.xMotivo = c.S("xMotivo");
}

}  // namespace nfe
