/*
 * Turns the document model into NF-e/NFC-e XML text. GerarXml is the entry point: it builds the
 * access key, resets the generator, opens the root groups and calls GerarInfNFe, which runs one
 * method per group in the order the tags must appear. The methods write through the shared
 * generator FGerador, which collects both the text and the alerts, so the order of calls is the
 * order of the output. Layout version and document model decide which tags are written and under
 * which names. A bad value normally adds an alert and writing goes on, so one run can report many
 * problems.
 */
#include "nfe/xml/pcnNFeW.h"
#include "nfe/xml/pcnLayoutTXT.h"
#include "nfe/xml/pcnNFeWUtil.h"

#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnConversaoNFe.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

namespace escrita {

// Text made only of spaces counts as empty. The group methods use this test to leave out a whole
// optional group, so a field holding blanks does not open one.
bool Vazio(const std::string& s) { return rtl::Trim(s).empty(); }

// Builds the alert text for a list that is too long; a maximo of 10 ends the sentence with "Máximo
// 10".
std::string MaximoOcorrencias(int maximo) {
    return "Número de ocorrências maior que o máximo permitido - Máximo " + rtl::IntToStr(maximo);
}

}  // namespace escrita

using namespace dfe;
using escrita::MaximoOcorrencias;
using escrita::Vazio;

namespace {

// Written by GerarDest in place of the recipient's name whenever tpAmb is taHomologacao, whatever
// xNome holds. The name in the model stays as it is.
const char* const kHomologacaoDest = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

}  // namespace

TNFeW::TNFeW(TNFe& AOwner)
    : FNFe(AOwner), FGerador(std::make_unique<TGerador>()), FOpcoes(std::make_unique<TNFeWOpcoes>()) {
    // The entries repeat the openings of tags that carry attributes in their text, such as "infNFe
    // versao" for the group GerarXml opens with version and Id. If the text of one of those wGrupo
    // calls changes, the matching entry has to change with it.
    FGerador->FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
}

TNFeW::~TNFeW() = default;

// Takes only the digits of the Id, so letters in front of the key drop out of the file name.
// GerarXml replaces the Id with the generated key, so a name asked for before that call can differ
// from one asked for after it.
std::string TNFeW::ObterNomeArquivo() const { return ExtrairDigitos(FNFe.infNFe.ID) + "-nfe.xml"; }

// Adds the UTC offset that the layouts from 3.00 want on date-times. An offset kept from reading
// the document wins; if lido is null or yields empty text, the offset comes from the issuer's
// state (Ide.cUF) for that date. A result such as 2024-01-10T12:00:00-03:00 has 19 + 6 = 25
// characters, the exact length the calling fields ask for.
std::string TNFeW::DataHoraComFuso(rtl::TDateTime dataHora, const TFusoLido* lido) const {
    const std::string fuso = lido ? lido->Para(dataHora) : std::string();
    if (!fuso.empty()) return FormatarDataHoraXML(dataHora) + fuso;
    return FormatarDataHoraXML(dataHora) + ObterFusoHorarioUF(CodigoParaUF(FNFe.Ide.cUF), dataHora);
}

// Only records the alert. The callers make the comparison themselves and still write every item of
// the list, so the XML shows the excess as well.
void TNFeW::AlertaOcorrencias(const std::string& id, const std::string& tag, const std::string& descricao,
                              int maximo) {
    FGerador->wAlerta(id, tag, descricao, MaximoOcorrencias(maximo));
}

// Checks a state abbreviation that the caller writes separately; an invalid one adds an alert but
// does not hold back the tag.
void TNFeW::AlertaUF(const std::string& id, const std::string& tag, const std::string& descricao,
                     const std::string& UF) {
    if (!ValidarSiglaUF(UF)) FGerador->wAlerta(id, tag, descricao, ERR_MSG_INVALIDO);
}

// Returns true only when the run added no alert; on false the generator still holds the text that
// was written. The call also changes the model: it sets infNFe.ID and the signature URI and, when
// the key could be built, cDV and cNF. The key must come first, since the ide group, the infNFe
// tag and the signature all read it.
bool TNFeW::GerarXml() {
    TGerador& g = *FGerador;
    TIde& ide = FNFe.Ide;
    FUsar_tcDe4 = VersaoDF() >= 3.10;
    // Skips the eight characters of versao=" and takes the next four, so versao="4.00" gives 4.00.
    // A version text shorter than eight characters makes substr throw std::out_of_range. FVersao
    // must be set before the TXT layout is loaded further down.
    FVersao = FNFe.infNFe.VersaoStr().substr(8, 4);

    g.ListaDeAlertas().Clear();  // each generation reports its own alerts only
    std::string chave;
    bool ok;
    // From 2.00 the access key has a digit for the emission type, so tpEmis takes part in it; the
    // older key is built without it. The total length of 44 digits is the same, which is why the
    // numeric code shrinks from nine digits to eight.
    if (VersaoDF() >= 2.00) {
        // When the Avulsa block has a CNPJ, the key carries that one instead of the issuer's.
        // GerarAvulsa uses the same test to write its group, so key and group go together.
        const std::string cnpj = Vazio(FNFe.Avulsa.CNPJ) ? FNFe.Emit.CNPJCPF : FNFe.Avulsa.CNPJ;
        ok = GerarChaveAcesso(chave, ide.cUF, ide.cNF, cnpj, ide.dEmi, rtl::StrToInt(TipoEmissaoToStr(ide.tpEmis)),
                              ide.nNF, ide.serie, ide.modelo);
    } else {
        ok = GerarChaveAcessoSemTipoEmissao(chave, ide.cUF, ide.cNF, FNFe.Emit.CNPJCPF, ide.dEmi, ide.nNF, ide.serie,
                                            ide.modelo);
    }
    // A failed key does not stop the run. The Id is still replaced by whatever chave holds, while
    // cDV and cNF keep their earlier values, and the alert makes the final result false.
    if (!ok) g.wAlerta("A01", "infNFe", "Chave do DFe", "Erro ao gerar a chave da NFe!");
    FNFe.infNFe.ID = chave;
    // Check digit and numeric code are read back from the finished key, so the cDV and cNF kept in
    // the model agree with the Id.
    if (ok) {
        ide.cDV = ExtrairDigitoChave(chave);
        ide.cNF = ExtrairCodigoNumericoChave(chave, VersaoDF());
    }

    // Every buffer is emptied before the first tag, so calling GerarXml again does not append to
    // the previous text. The TXT layout is cleared even when the option is off, which keeps an
    // earlier layout from staying in use.
    g.LayoutArquivoTXT().Clear();
    if (FOpcoes->GerarTXTSimultaneamente) g.LayoutArquivoTXT().SetText(CarregarLayoutTXT(FVersao));
    g.ArquivoFormatoXML.clear();
    g.ArquivoFormatoTXT.clear();

    const std::string versao = FNFe.infNFe.VersaoStr();
    // A protocol number means the note was already authorised, and the NFe is then wrapped in
    // nfeProc together with its protNFe. The same flag opens the wrapper here and closes it at the
    // end, so the pair must keep using one variable.
    const bool protocolado = !FNFe.procNFe.nProt.empty();
    if (protocolado) g.wGrupo("nfeProc " + versao + " xmlns=\"" + NAME_SPACE + "\"", "");
    g.wGrupo(std::string("NFe xmlns=\"") + NAME_SPACE + "\"", "");
    // Version and Id are attributes, so they are put into the group's text. The same text without
    // attributes and with a leading slash closes the group below.
    g.wGrupo("infNFe " + versao + " Id=\"" + FNFe.infNFe.ID + "\"", "");
    GerarInfNFe();
    g.wGrupo("/infNFe");

    // The supplement goes after infNFe is closed and before the signature, the position the layout
    // gives it. CDATA lets the & separators of the QR-Code address stand unescaped; it also makes
    // the text handed to wCampo 12 characters longer than qrCode. The upper limit is 600 before
    // 4.00 and 1000 from then on, when urlChave is added too.
    if (!FNFe.infNFeSupl.qrCode.empty()) {
        g.wGrupo("infNFeSupl", "");
        g.wCampo(tcStr, "ZX02", "qrCode", 100, VersaoDF() >= 4.00 ? 1000 : 600, 1,
                 "<![CDATA[" + FNFe.infNFeSupl.qrCode + "]]>", "Texto com o QR-Code impresso no DANFE NFC-e.", false);
        if (VersaoDF() >= 4.00)
            g.wCampo(tcStr, "ZX03", "urlChave", 21, 85, 1, FNFe.infNFeSupl.urlChave,
                     "Texto com a URL de consulta por chave de acesso a ser impressa no DANFE NFC-e");
        g.wGrupo("/infNFeSupl");
    }

    const TSignature& s = FNFe.signature;
    // The two flags are not opposites. A signature with, say, a digest but no certificate is
    // neither complete nor absent, so both are false and only taSempre writes it.
    const bool assinada = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
    const bool semAssinatura = s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
    bool escrever = false;
    switch (FOpcoes->GerarTagAssinatura) {
        case taSempre: escrever = true; break;
        case taNunca: escrever = false; break;
        case taSomenteSeAssinada: escrever = assinada; break;
        case taSomenteParaNaoAssinada: escrever = semAssinatura; break;
    }
    // The URI is taken from the Id generated in this run, so this step cannot move ahead of the
    // key. The signature has a generator of its own; it gets the same indentation setting so both
    // texts are laid out alike, and its finished text is then inserted as one block before NFe is
    // closed.
    if (escrever) {
        FNFe.signature.URI = ExtrairDigitos(FNFe.infNFe.ID);
        FNFe.signature.Gerador().Opcoes().IdentarXML = g.Opcoes().IdentarXML;
        FNFe.signature.GerarXML();
        g.wTexto(FNFe.signature.Gerador().ArquivoFormatoXML);
    }
    g.wGrupo("/NFe");

    if (protocolado) {
        // The protocol is repeated from the stored data: chNFe and digVal come from procNFe and
        // are not recalculated. The receipt time gets the offset of the issuer's state from 3.10
        // on; before that it stays at 19 characters without one.
        const TProcNFe& p = FNFe.procNFe;
        std::string dh = rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", p.dhRecbto);
        if (VersaoDF() >= 3.10) dh += ObterFusoHorarioUF(CodigoParaUF(ide.cUF), p.dhRecbto);
        g.wTexto("<protNFe " + versao + "><infProt><tpAmb>" + TipoAmbienteToStr(p.tpAmb) + "</tpAmb><verAplic>" +
                 p.verAplic + "</verAplic><chNFe>" + p.chNFe + "</chNFe><dhRecbto>" + dh + "</dhRecbto><nProt>" +
                 p.nProt + "</nProt><digVal>" + p.digVal + "</digVal><cStat>" + rtl::IntToStr(p.cStat) +
                 "</cStat><xMotivo>" + p.xMotivo + "</xMotivo></infProt></protNFe>");
        g.wGrupo("/nfeProc");
    }

    g.gtAjustarRegistros(FNFe.infNFe.ID);
    return g.ListaDeAlertas().Count() == 0;
}

// The order of these calls is the tag order of infNFe and must be kept. Most optional groups are
// called without a condition, because their own methods return or loop zero times when there is
// nothing to write.
void TNFeW::GerarInfNFe() {
    GerarIde();
    GerarEmit();
    GerarAvulsa();
    // A model 65 note may go to an unidentified consumer, so its recipient is written only if it
    // has a CNPJ/CPF, a foreign document or an address with UF "EX". For other models the last
    // test is true and the group is written regardless.
    if (!FNFe.Dest.CNPJCPF.empty() || !FNFe.Dest.idEstrangeiro.empty() || FNFe.Dest.EnderDest.UF == "EX" ||
        FNFe.Ide.modelo != 65)
        GerarDest();
    GerarRetirada();
    GerarEntrega();
    GerarautXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // From 4.00 the schema asks for the payment group of every model.
    if (VersaoDF() >= 4.00 || (VersaoDF() >= 3.00 && !Modelo55())) GerarPag();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
}

// ---- ide ----

void TNFeW::GerarIde() {
    TGerador& g = *FGerador;
    const TIde& ide = FNFe.Ide;
    const double v = VersaoDF();
    g.wGrupo("ide", "B01");
    // The three numbers in a wCampo call are minimum length, maximum length and whether the tag is
    // required (1) or optional (0). Here the code must have exactly two digits and must be
    // present.
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
    if (!ValidarCodigoUF(ide.cUF))
        g.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", ERR_MSG_INVALIDO);
    // The numeric code is taken from the Id, not from ide.cNF, so it matches the key. If the Id
    // cannot be split, for example after a failed key, zero is used and the run goes on to collect
    // the remaining alerts.
    int codigo = 0;
    try {
        codigo = ExtrairCodigoNumericoChave(FNFe.infNFe.ID, v);
    } catch (const std::exception&) {
        codigo = 0;
    }
    // Passed as padded text to keep the leading zeros: 1234 becomes 00001234 from 2.00 on and
    // 000001234 before. The width follows the room that the code has in the key of each version.
    if (v >= 2.00)
        g.wCampo(tcStr, "B03", "cNF", 8, 8, 1, ZerosAEsquerda(codigo, 8), "Número da Nota Fiscal Eletrônica");
    else
        g.wCampo(tcStr, "B03", "cNF", 9, 9, 1, ZerosAEsquerda(codigo, 9), "Número da Nota Fiscal Eletrônica");
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    if (v < 4.00)
        g.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoToStr(ide.indPag),
                 "Indicador da forma de pagamento");
    g.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
    g.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
    g.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
    // From 3.00 date and time share one tag with an offset; before that the date stands alone and
    // the exit time has its own tag. A dSaiEnt of 0 means not informed, and from 3.00 it is
    // written for model 55 only.
    if (v >= 3.00) {
        g.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraComFuso(ide.dEmi, &ide.fusoEmi), "Data de emissão");
        if (Modelo55() && ide.dSaiEnt != 0)
            g.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraComFuso(ide.dSaiEnt, &ide.fusoSaiEnt),
                     "Data de saída ou entrada da mercadoria/produto");
    } else {
        g.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão");
        g.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt, "Data de saída ou entrada da mercadoria/produto");
        // The exit time says nothing without its day, so it depends on the date being set.
        if (ide.dSaiEnt > 0)
            g.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt, "Hora de saída ou entrada da mercadoria/produto");
    }
    g.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeToStr(ide.tpNF), "Tipo do Documento Fiscal");
    if (v >= 3.00)
        g.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
    g.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
    if (!ValidarMunicipio(ide.cMunFG)) g.wAlerta("B12", "cMunFG", "Código do Município FG", ERR_MSG_INVALIDO);
    // The referenced documents change place with the version: before 3.00 they stand between
    // cMunFG and tpImp, from 3.00 they are the last part of ide. The two calls have opposite
    // conditions, so the list is written once.
    if (v < 3.00) GerarIdeNFref();
    // The references open groups under ids of their own. This points the generator back to the ide
    // group before its remaining fields are written; GerarEmit and GerarDest do the same after
    // their address groups.
    g.IDNivel = "B01";
    g.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoToStr(ide.tpImp),
             "Formato de Impressão do Documento Auxiliar");
    g.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoToStr(ide.tpEmis), "Forma de Emissão do DF-e");
    g.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    g.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ide.tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeToStr(ide.finNFe), "Finalidade de emissão da NFe");
    if (v >= 3.00) {
        g.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
                 "Indicador de Operação com Consumidor Final");
        g.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
                 "Indicador de Presença do Consumidor Final");
    }
    g.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoToStr(ide.procEmi), "Processo de emissão do DF-e");
    g.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão do DF-e");
    // Either value is enough to open the contingency part, and then both tags are treated as
    // required. The date takes 25 characters with offset from 3.00 on and 19 without it in older
    // layouts.
    if (ide.dhCont > 0 || !ide.xJust.empty()) {
        if (v >= 3.00)
            g.wCampo(tcStr, "B28", "dhCont", 25, 25, 1, DataHoraComFuso(ide.dhCont, &ide.fusoCont),
                     "Data e Hora de entrada em contingencia");
        else
            g.wCampo(tcStr, "B28", "dhCont", 19, 19, 1, FormatarDataHoraXML(ide.dhCont),
                     "Data e Hora de entrada em contingencia");
        g.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa de entrada em contingencia");
    }
    if (v >= 3.00) GerarIdeNFref();
    g.wGrupo("/ide");
}

// Writes one NFref per list item and finds its kind by which key or number is filled. The tests do
// not exclude one another, so an item should have one kind filled; otherwise several blocks land
// in the same NFref.
void TNFeW::GerarIdeNFref() {
    TGerador& g = *FGerador;
    const TNFrefCollection& refs = FNFe.Ide.NFref;
    for (int i = 0; i < refs.Count(); ++i) {
        const TNFrefCollectionItem& r = refs[i];
        g.wGrupo("NFref", "B12a");
        if (!r.refNFe.empty()) GerarRefNFe(i);
        if (r.RefNF.nNF > 0) GerarRefNF(i);
        if (r.RefNFP.nNF > 0) GerarRefNFP(i);
        if (!r.refCTe.empty()) GerarRefCTe(i);
        if (!r.RefECF.nCOO.empty()) GerarRefECF(i);
        g.wGrupo("/NFref");
    }
    // Exactly 500 references pass; the 501st brings one alert for the whole list.
    if (refs.Count() > 500) AlertaOcorrencias("B12a", "NFref", "Quantidade de Documento Fiscal", 500);
}

void TNFeW::GerarRefNFe(int i) {
    // Separators in the stored key are removed first, and the check runs on the same digits that
    // are written, so a key typed in groups of four is accepted.
    const std::string chave = ExtrairDigitos(FNFe.Ide.NFref[i].refNFe);
    FGerador->wCampo(tcEsp, "B13", "refNFe", 44, 44, 1, chave, "Chave de acesso das NF-e referenciadas");
    if (!ValidarChave(chave))
        FGerador->wAlerta("B13", "refNFe", "Chave de acesso das NF-e referenciadas", ERR_MSG_INVALIDO);
}

void TNFeW::GerarRefCTe(int i) {
    const std::string chave = ExtrairDigitos(FNFe.Ide.NFref[i].refCTe);
    FGerador->wCampo(tcEsp, "B20i", "refCTe", 44, 44, 1, chave, "Chave de acesso do CT-e referenciado");
    if (!ValidarChave(chave))
        FGerador->wAlerta("B20i", "refCTe", "Chave de acesso do CT-e referenciado", ERR_MSG_INVALIDO);
}

void TNFeW::GerarRefNF(int i) {
    TGerador& g = *FGerador;
    const TRefNF& r = FNFe.Ide.NFref[i].RefNF;
    g.wGrupo("refNF", "B14");
    g.wCampo(tcInt, "B15", "cUF", 2, 2, 1, r.cUF, "Código do UF (Unidade da Federação)");
    if (!ValidarCodigoUF(r.cUF)) g.wAlerta("B15", "cUF", "Código do UF (Unidade da Federação)", ERR_MSG_INVALIDO);
    g.wCampo(tcEsp, "B16", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês");
    if (!ValidarAAMM(r.AAMM)) g.wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
    g.wCampoCNPJCPF("B17", "B17", r.CNPJ, true, true);
    g.wCampo(tcInt, "B18", "mod", 2, 2, 1, r.modelo, "Modelo");
    // The models accepted here depend on the layout version, so the same reference can pass in one
    // version and raise an alert in another.
    if (!ValidarModeloRefNF(r.modelo, VersaoDF())) g.wAlerta("B18", "mod", "Modelo", "Modelo de documento inválido");
    g.wCampo(tcInt, "B19", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
    g.wCampo(tcInt, "B20", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
    g.wGrupo("/refNF");
}

void TNFeW::GerarRefNFP(int i) {
    TGerador& g = *FGerador;
    const TRefNFP& r = FNFe.Ide.NFref[i].RefNFP;
    g.wGrupo("refNFP", "B20a");
    g.wCampo(tcInt, "B20b", "cUF", 2, 2, 1, r.cUF, "Código do UF (Unidade da Federação)");
    if (!ValidarCodigoUF(r.cUF)) g.wAlerta("B20b", "cUF", "Código do UF (Unidade da Federação)", ERR_MSG_INVALIDO);
    g.wCampo(tcEsp, "B20c", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês");
    if (!ValidarAAMM(r.AAMM)) g.wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
    g.wCampoCNPJCPF("B20d", "B20e", r.CNPJCPF, true, true);
    g.wCampo(tcStr, "B20f", "IE", 1, 14, 1, r.IE, "Inscrição Estadual");
    // The model is kept as text in this record. It is trimmed and converted with 0 as fallback, so
    // " 04 " gives 4 and a text that is no number gives 0 instead of an exception.
    g.wCampo(tcInt, "B20f", "mod", 2, 2, 1, rtl::StrToIntDef(rtl::Trim(r.modelo), 0), "Modelo");
    g.wCampo(tcInt, "B20g", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
    g.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
    g.wGrupo("/refNFP");
}

void TNFeW::GerarRefECF(int i) {
    TGerador& g = *FGerador;
    const TRefECF& r = FNFe.Ide.NFref[i].RefECF;
    g.wGrupo("refECF", "B20j");
    g.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToStr(r.modelo), "Modelo");
    // Both counters are kept as text and converted with 0 as fallback, so non-numeric content does
    // not interrupt the run.
    g.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, rtl::StrToIntDef(rtl::Trim(r.nECF), 0), "Número de ordem sequencial do ECF");
    g.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, rtl::StrToIntDef(rtl::Trim(r.nCOO), 0), "Número do Contador de Ordem de Operação");
    g.wGrupo("/refECF");
}

// ---- Parties ----

std::string TNFeW::ObterNomeMunicipio(const std::string& xMun, const std::string& UF, int cMun) const {
    // Replaces the municipality name by the one listed for its code. Each path that finds nothing
    // (option off, file missing or unreadable, code not listed) returns the name it was given, so
    // the lookup cannot lose a name. The code 9999999 stands for abroad and has no state file.
    if (!FOpcoes->NormatizarMunicipios || cMun == 9999999) return xMun;
    // São Paulo has code 35, so the file is MunIBGE-UF35.txt; an unknown abbreviation gives a
    // negative code and falls to MunIBGE-UF0.txt. The folder is joined as it is, so
    // PathArquivoMunicipios must end with a separator.
    const int cUF = UFParaCodigo(UF);
    const std::string arquivo =
        FOpcoes->PathArquivoMunicipios + "MunIBGE-UF" + rtl::IntToStr(cUF < 0 ? 0 : cUF) + ".txt";
    if (!rtl::FileExists(arquivo)) return xMun;
    rtl::TStringList linhas;
    try {
        linhas.LoadFromFile(arquivo);
    } catch (const std::exception&) {
        return xMun;
    }
    const std::string codigo = rtl::IntToStr(cMun);
    // The first line containing the code wins. The code is cut out and the trimmed rest is the
    // name: "3550308 São Paulo" gives "São Paulo". A line with the code and nothing else is passed
    // over and the search goes on.
    for (int i = 0; i < linhas.Count(); ++i) {
        std::string linha = linhas[i];
        const size_t p = linha.find(codigo);
        if (p == std::string::npos) continue;
        linha.erase(p, codigo.size());
        const std::string nome = rtl::Trim(linha);
        if (!nome.empty()) return nome;
    }
    return xMun;
}

// Overwrites its arguments, so the callers pass copies and the model keeps its values. 1058 is
// Brazil; another country sets code, name and state to the fixed values for abroad. That has to
// happen before the name lookup, which sees 9999999 and leaves "EXTERIOR" alone.
void TNFeW::AjustarMunicipioUF(int cPais, std::string& UF, std::string& xMun, int& cMun) const {
    if (cPais != 1058) {
        cMun = 9999999;
        xMun = "EXTERIOR";
        UF = "EX";
    }
    xMun = ObterNomeMunicipio(xMun, UF, cMun);
}

void TNFeW::GerarEmit() {
    TGerador& g = *FGerador;
    const TEmit& e = FNFe.Emit;
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02a", e.CNPJCPF, true, true);
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, e.xNome, "Razão Social ou Nome");
    g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome de Fantasia");
    GerarEmitEnderEmit();
    g.IDNivel = "C01";
    const std::string ie = rtl::Trim(e.IE) == "ISENTO" ? rtl::Trim(e.IE) : ExtrairDigitos(e.IE);
    g.wCampo(tcStr, "C17", "IE", 0, 14, 1, ie, "Inscrição Estadual");
    // The check uses the state from Ide.cUF, not the one in the address. It is skipped for
    // peAvulsaFisco, where neither an empty nor an invalid registration raises an alert here.
    if (FOpcoes->ValidarInscricoes && FNFe.Ide.procEmi != peAvulsaFisco) {
        if (ie.empty())
            g.wAlerta("C17", "IE", "Inscrição Estadual", ERR_MSG_VAZIO);
        else if (!IEValida(ie, CodigoParaUF(FNFe.Ide.cUF)))
            g.wAlerta("C17", "IE", "Inscrição Estadual", ERR_MSG_INVALIDO);
    }
    g.wCampo(tcStr, "C18", "IEST", 2, 14, 0, e.IEST, "Inscrição Estadual do Substituto tributário");
    g.wCampo(tcStr, "C19", "IM", 1, 15, 0, e.IM, "Inscrição Municipal");
    // CNAE goes along with the municipal registration: without IM it is not written, even if the
    // model has a value.
    if (!e.IM.empty())
        g.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, e.CNAE, "Classificação Nacional de Atividades Econômicas");
    if (VersaoDF() >= 2.00) g.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(e.CRT), "Código de Regime Tributário");
    g.wGrupo("/emit");
}

void TNFeW::GerarEmitEnderEmit() {
    TGerador& g = *FGerador;
    const TenderEmit& a = FNFe.Emit.EnderEmit;
    // Local copies, because AjustarMunicipioUF may replace all three values and the model must not
    // change.
    std::string UF = a.UF, xMun = a.xMun;
    int cMun = a.cMun;
    AjustarMunicipioUF(a.cPais, UF, xMun, cMun);
    g.wGrupo("enderEmit", "C05");
    g.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
    g.wCampo(tcStr, "C07", "nro", 1, 60, 1, AjustarNumeroEndereco(FOpcoes->AjustarTagNro, a.nro), "Número");
    g.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, a.xBairro, "Bairro");
    g.wCampo(tcInt, "C10", "cMun", 1, 7, 1, cMun, "Código do Município");
    if (!ValidarMunicipio(cMun)) g.wAlerta("C10", "cMun", "Código do Município", ERR_MSG_INVALIDO);
    g.wCampo(tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do Município");
    g.wCampo(tcStr, "C12", "UF", 2, 2, 1, UF, "Sigla da UF");
    AlertaUF("C12", "UF", "Sigla da UF", UF);
    g.wCampo(tcInt, "C13", "CEP", 8, 8, 1, a.CEP, "CEP");
    // The issuer's country is written as 1058 in each case. The cPais of the model only steers the
    // municipality adjustment above.
    g.wCampo(tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do País");
    g.wCampo(tcStr, "C15", "xPais", 1, 60, 0, a.xPais, "Nome do País");
    g.wCampo(tcStr, "C16", "fone", 6, 14, 0, ExtrairDigitos(a.fone), "Telefone");
    g.wGrupo("/enderEmit");
}

void TNFeW::GerarAvulsa() {
    const TAvulsa& a = FNFe.Avulsa;
    // The CNPJ alone decides on the group; other filled fields do not open it. GerarXml applies
    // the same test when it picks the CNPJ for the key.
    if (Vazio(a.CNPJ)) return;
    TGerador& g = *FGerador;
    g.wGrupo("avulsa", "D01");
    g.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
    g.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
    g.wCampo(tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
    g.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
    g.wCampo(tcStr, "D06", "fone", 6, 14, 0, ExtrairDigitos(a.fone), "Telefone");
    g.wCampo(tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    AlertaUF("D07", "UF", "Sigla da UF", a.UF);
    g.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita");
    g.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão");
    g.wCampo(tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR,
             "Valor total constante no Documento de arrecadação de Receita");
    g.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
    g.wCampo(tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação");
    g.wGrupo("/avulsa");
}

void TNFeW::GerarDest() {
    TGerador& g = *FGerador;
    TDest& d = FNFe.Dest;
    const double v = VersaoDF();
    const bool nfe55 = Modelo55();
    g.wGrupo("dest", "E01");
    // From 3.00 a recipient with a foreign document or a country other than 1058 is identified by
    // idEstrangeiro. Its minimum length is 0, so it may be written empty when only the country is
    // known. A country of 0 counts as not informed and leads to the CNPJ/CPF branch.
    if (v >= 3.00 && (!d.idEstrangeiro.empty() || (d.EnderDest.cPais != 0 && d.EnderDest.cPais != 1058)))
        g.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro,
                 "Documento de Identificação do Estrangeiro");
    else
        g.wCampoCNPJCPF("E02", "E03", d.CNPJCPF, nfe55, true);
    g.wCampo(tcStr, "E04", "xNome", 2, 60, nfe55 ? 1 : 0,
             FNFe.Ide.tpAmb == taHomologacao ? std::string(kHomologacaoDest) : d.xNome, "Razão Social ou Nome");
    // Holds the state as written in the address, which is "EX" for a recipient abroad, and the
    // registration check below uses it. It stays empty when a note of another model has no street
    // and so no address group.
    std::string UF;
    if (nfe55 || !d.EnderDest.xLgr.empty()) {
        UF = GerarDestEnderDest();
        g.IDNivel = "E01";
    }
    // Layouts before 3.10 have no tag for this indicator. The model is set to inContribuinte
    // there, so that a leftover inIsento cannot suppress the IE in the next test.
    if (v >= 3.10)
        g.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, indIEDestToStr(d.indIEDest), "Indicador da IE do Destinatário");
    else
        d.indIEDest = inContribuinte;
    // inIsento leaves out the registration altogether. Otherwise a filled one is written, and
    // before 3.00 the tag is written even when empty.
    if (d.indIEDest != inIsento && (!d.IE.empty() || v < 3.00)) {
        const std::string ie = rtl::Trim(d.IE);
        // "ISENTO" is kept as a word and anything else is reduced to digits. In model 65 a
        // registration of blanks only, such as "   ", writes no tag at all.
        if (ie == "ISENTO")
            g.wCampo(tcStr, "E17", "IE", 0, 14, 1, ie, "Inscrição Estadual");
        else if (!(FNFe.Ide.modelo == 65 && !d.IE.empty() && ie.empty()))
            g.wCampo(tcStr, "E17", "IE", 0, 14, 1, ExtrairDigitos(d.IE), "Inscrição Estadual");
        if (FOpcoes->ValidarInscricoes && !ie.empty() && ie != "ISENTO" && !IEValida(ie, UF))
            g.wAlerta("E17", "IE", "Inscrição Estadual", ERR_MSG_INVALIDO);
    }
    if (FOpcoes->ValidarInscricoes && !d.ISUF.empty() && !ValidarISUF(d.ISUF))
        g.wAlerta("E18", "ISUF", "Inscrição na SUFRAMA", ERR_MSG_INVALIDO);
    g.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA");
    g.wCampo(tcStr, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal");
    g.wCampo(tcStr, "E19", "email", 1, 60, 0, d.Email, "Endereço de Email");
    g.wGrupo("/dest");
}

std::string TNFeW::GerarDestEnderDest() {
    TGerador& g = *FGerador;
    const TenderDest& a = FNFe.Dest.EnderDest;
    // Copies again, so the adjustment for abroad does not reach the model. The adjusted state is
    // also the return value, which GerarDest needs for its registration check.
    std::string UF = a.UF, xMun = a.xMun;
    int cMun = a.cMun;
    AjustarMunicipioUF(a.cPais, UF, xMun, cMun);
    g.wGrupo("enderDest", "E05");
    g.wCampo(tcStr, "E06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
    g.wCampo(tcStr, "E07", "nro", 1, 60, 1, AjustarNumeroEndereco(FOpcoes->AjustarTagNro, a.nro), "Número");
    g.wCampo(tcStr, "E08", "xCpl", 1, 60, 0, a.xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, "E09", "xBairro", 1, 60, 1, a.xBairro, "Bairro");
    g.wCampo(tcInt, "E10", "cMun", 1, 7, 1, cMun, "Código do Município");
    if (!ValidarMunicipio(cMun)) g.wAlerta("E10", "cMun", "Código do Município", ERR_MSG_INVALIDO);
    g.wCampo(tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do Município");
    g.wCampo(tcStr, "E12", "UF", 2, 2, 1, UF, "Sigla da UF");
    AlertaUF("E12", "UF", "Sigla da UF", UF);
    g.wCampo(tcInt, "E13", "CEP", 8, 8, 0, a.CEP, "CEP");
    // Padded to four digits, so country 132 is written as 0132. Zero means not informed: it
    // becomes empty text for this optional tag and also skips the check, where -1 marks an unknown
    // code.
    g.wCampo(tcStr, "E14", "cPais", 1, 4, 0, a.cPais == 0 ? std::string() : ZerosAEsquerda(a.cPais, 4),
             "Código do País");
    if (a.cPais != 0 && ValidarCodigoPais(a.cPais) == -1)
        g.wAlerta("E14", "cPais", "Código do País", ERR_MSG_INVALIDO);
    g.wCampo(tcStr, "E15", "xPais", 2, 60, 0, a.xPais, "Nome do País");
    g.wCampo(tcStr, "E16", "fone", 6, 14, 0, ExtrairDigitos(a.fone), "Telefone");
    g.wGrupo("/enderDest");
    return UF;
}

// Serves both pickup and delivery place, which have the same fields under different ids: the
// prefix 'F' gives F01, F02a and so on, 'G' gives G01, G02a. Without a street nothing is written,
// even if other fields are filled.
void TNFeW::GerarLocal(const TLocal& local, char prefixo, const std::string& grupo, bool ajustar) {
    if (Vazio(local.xLgr)) return;
    TGerador& g = *FGerador;
    const std::string p(1, prefixo);
    std::string UF = local.UF, xMun = local.xMun;
    int cMun = local.cMun;
    // With ajustar, as the pickup place uses it, the issuer's country decides whether the place
    // counts as abroad, and the name may be normalised. The delivery place passes false, so its
    // code, name and state are written as stored.
    if (ajustar) AjustarMunicipioUF(FNFe.Emit.EnderEmit.cPais, UF, xMun, cMun);
    g.wGrupo(grupo, p + "01");
    g.wCampoCNPJCPF(p + "02", p + "02a", local.CNPJCPF, true, false);
    g.wCampo(tcStr, p + "03", "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
    g.wCampo(tcStr, p + "04", "nro", 1, 60, 1, AjustarNumeroEndereco(FOpcoes->AjustarTagNro, local.nro), "Número");
    g.wCampo(tcStr, p + "05", "xCpl", 1, 60, 0, local.xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, p + "06", "xBairro", 1, 60, 1, local.xBairro, "Bairro");
    g.wCampo(tcInt, p + "07", "cMun", 1, 7, 1, cMun, "Código do Município");
    if (!ValidarMunicipio(cMun)) g.wAlerta(p + "07", "cMun", "Código do Município", ERR_MSG_INVALIDO);
    g.wCampo(tcStr, p + "08", "xMun", 2, 60, 1, xMun, "Nome do Município");
    g.wCampo(tcStr, p + "09", "UF", 2, 2, 1, UF, "Sigla da UF");
    AlertaUF(p + "09", "UF", "Sigla da UF", UF);
    g.wGrupo("/" + grupo);
}

void TNFeW::GerarRetirada() { GerarLocal(FNFe.Retirada, 'F', "retirada", true); }
void TNFeW::GerarEntrega() { GerarLocal(FNFe.Entrega, 'G', "entrega", false); }

void TNFeW::GerarautXML() {
    TGerador& g = *FGerador;
    for (int i = 0; i < FNFe.autXML.Count(); ++i) {
        g.wGrupo("autXML", "G50");
        g.wCampoCNPJCPF("G51", "G52", FNFe.autXML[i].CNPJCPF, true, true);
        g.wGrupo("/autXML");
    }
    // Ten authorised readers pass; from the eleventh on there is one alert, although all of them
    // have been written.
    if (FNFe.autXML.Count() > 10) AlertaOcorrencias("G50", "autXML", "", 10);
}

// ---- Totals ----

void TNFeW::GerarTotal() {
    // ICMSTot is written in every note, even with zeros, so total is never empty. The other two
    // methods return without output when their amounts are not positive.
    FGerador->wGrupo("total", "W01");
    GerarTotalICMSTot();
    GerarTotalISSQNtot();
    GerarTotalRetTrib();
    FGerador->wGrupo("/total");
}

void TNFeW::GerarTotalICMSTot() {
    TGerador& g = *FGerador;
    const TICMSTot& t = FNFe.Total.ICMSTot;
    const double v = VersaoDF();
    g.wGrupo("ICMSTot", "W02");
    g.wCampo(tcDe2, "W03", "vBC", 1, 15, 1, t.vBC, "Valor da BC do ICMS");
    g.wCampo(tcDe2, "W04", "vICMS", 1, 15, 1, t.vICMS, "Valor do ICMS");
    // The fields of newer versions are placed between older ones because the layout fixes their
    // sequence. A new field therefore has to go to its exact position under its own version test,
    // not to the end of the group.
    if (v >= 3.10) {
        g.wCampo(tcDe2, "W04a", "vICMSDeson", 1, 15, 1, t.vICMSDeson, "Valor do ICMS Desoneração");
        g.wCampo(tcDe2, "W04c", "vFCPUFDest", 1, 15, 1, t.vFCPUFDest, "Valor do ICMS");
        g.wCampo(tcDe2, "W04e", "vICMSUFDest", 1, 15, 0, t.vICMSUFDest, "Valor do ICMS");
        g.wCampo(tcDe2, "W04g", "vICMSUFRemet", 1, 15, 0, t.vICMSUFRemet, "Valor do ICMS");
    }
    if (v >= 4.00)
        g.wCampo(tcDe2, "W04h", "vFCP", 1, 15, 1, t.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    g.wCampo(tcDe2, "W05", "vBCST", 1, 15, 1, t.vBCST, "Valor da BC do ICMS ST");
    g.wCampo(tcDe2, "W06", "vST", 1, 15, 1, t.vST, "Valor TOTAL Icms substituição Tributária");
    if (v >= 4.00) {
        g.wCampo(tcDe2, "W06a", "vFCPST", 1, 15, 1, t.vFCPST, "Valor do FCP retido por Substituição Tributária");
        g.wCampo(tcDe2, "W06b", "vFCPSTRet", 1, 15, 1, t.vFCPSTRet, "Valor do FCP retido por Substituição Tributária");
    }
    g.wCampo(tcDe2, "W07", "vProd", 1, 15, 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    g.wCampo(tcDe2, "W08", "vFrete", 1, 15, 1, t.vFrete, "Valor Total do Frete");
    g.wCampo(tcDe2, "W09", "vSeg", 1, 15, 1, t.vSeg, "Valor Total do Seguro");
    g.wCampo(tcDe2, "W10", "vDesc", 1, 15, 1, t.vDesc, "Valor do desconto");
    g.wCampo(tcDe2, "W11", "vII", 1, 15, 1, t.vII, "Valor do Imposto de Importação");
    g.wCampo(tcDe2, "W12", "vIPI", 1, 15, 1, t.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    if (v >= 4.00) g.wCampo(tcDe2, "W12a", "vIPIDevol", 1, 15, 1, t.vIPIDevol, "Valor do IPI Devolvido");
    g.wCampo(tcDe2, "W13", "vPIS", 1, 15, 1, t.vPIS, "Valor do PIS");
    g.wCampo(tcDe2, "W14", "vCOFINS", 1, 15, 1, t.vCOFINS, "Valor do COFINS");
    g.wCampo(tcDe2, "W15", "vOutro", 1, 15, 1, t.vOutro, "Outras Despesas Acessórias");
    g.wCampo(tcDe2, "W16", "vNF", 1, 15, 1, t.vNF, "Valor Total do DF-e");
    g.wCampo(tcDe2, "W16a", "vTotTrib", 1, 15, 0, t.vTotTrib, "Valor Aproximado Total de Tributos");
    g.wGrupo("/ICMSTot");
}

void TNFeW::GerarTotalISSQNtot() {
    const TISSQNtot& t = FNFe.Total.ISSQNtot;
    // One positive amount among these five opens the group. Deductions, discounts or withheld ISS
    // alone do not, although they are written once the group is open.
    if (!(t.vServ > 0 || t.vBC > 0 || t.vISS > 0 || t.vPIS > 0 || t.vCOFINS > 0)) return;
    TGerador& g = *FGerador;
    g.wGrupo("ISSQNtot", "W17");
    g.wCampo(tcDe2, "W18", "vServ", 1, 15, 0, t.vServ,
             "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    g.wCampo(tcDe2, "W19", "vBC", 1, 15, 0, t.vBC, "Valor da BC do ICMS");
    g.wCampo(tcDe2, "W20", "vISS", 1, 15, 0, t.vISS, "Valor do Imposto sobre Serviço");
    g.wCampo(tcDe2, "W21", "vPIS", 1, 15, 0, t.vPIS, "Valor do PIS");
    g.wCampo(tcDe2, "W22", "vCOFINS", 1, 15, 0, t.vCOFINS, "Valor do COFINS");
    if (VersaoDF() >= 3.10) {
        g.wCampo(tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
        g.wCampo(tcDe2, "W22b", "vDeducao", 1, 15, 0, t.vDeducao, "Valor da Dedução");
        g.wCampo(tcDe2, "W22c", "vOutro", 1, 15, 0, t.vOutro, "Valor Outras Deduções");
        g.wCampo(tcDe2, "W22d", "vDescIncond", 1, 15, 0, t.vDescIncond, "Valor Desconto Incondicionado");
        g.wCampo(tcDe2, "W22e", "vDescCond", 1, 15, 0, t.vDescCond, "Valor Desconto Condicionado");
        g.wCampo(tcDe2, "W22f", "vISSRet", 1, 15, 0, t.vISSRet, "Valor Retenção ISS");
        // RTISSNenhum stands for no special regime, so the tag is left out instead of being
        // written with a code for it.
        if (t.cRegTrib != RTISSNenhum)
            g.wCampo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(t.cRegTrib),
                     "Código do Regime Especial de Tributação");
    }
    g.wGrupo("/ISSQNtot");
}

void TNFeW::GerarTotalRetTrib() {
    const TretTrib& r = FNFe.Total.retTrib;
    // One positive value is enough to open the group; the fields inside are all optional.
    if (!(r.vRetPIS > 0 || r.vRetCOFINS > 0 || r.vRetCSLL > 0 || r.vBCIRRF > 0 || r.vIRRF > 0 || r.vBCRetPrev > 0 ||
          r.vRetPrev > 0))
        return;
    TGerador& g = *FGerador;
    g.wGrupo("retTrib", "W23");
    g.wCampo(tcDe2, "W24", "vRetPIS", 1, 15, 0, r.vRetPIS, "Valor Retido do PIS");
    g.wCampo(tcDe2, "W25", "vRetCOFINS", 1, 15, 0, r.vRetCOFINS, "Valor Retido do COFINS");
    g.wCampo(tcDe2, "W26", "vRetCSLL", 1, 15, 0, r.vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    g.wCampo(tcDe2, "W27", "vBCIRRF", 1, 15, 0, r.vBCIRRF, "Base de Cálculo do IRRF");
    g.wCampo(tcDe2, "W28", "vIRRF", 1, 15, 0, r.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
    g.wCampo(tcDe2, "W29", "vBCRetPrev", 1, 15, 0, r.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
    g.wCampo(tcDe2, "W30", "vRetPrev", 1, 15, 0, r.vRetPrev, "Valor da Retenção da Previdência Social");
    g.wGrupo("/retTrib");
}

// ---- Transport ----

void TNFeW::GerarTransp() {
    TGerador& g = *FGerador;
    const TTransp& t = FNFe.Transp;
    // The group and its modFrete are written in every note, also when there is no carrier or
    // vehicle. The parts below follow the tag order, with wagon and barge between trailers and
    // volumes.
    g.wGrupo("transp", "X01");
    g.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteToStr(t.modFrete), "Modalidade do Frete");
    GerarTranspTransporta();
    GerarTranspRetTransp();
    GerarTranspVeicTransp();
    GerarTranspReboque();
    g.wCampo(tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
    g.wCampo(tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
    GerarTranspVol();
    g.wGrupo("/transp");
}

void TNFeW::GerarTranspTransporta() {
    const TTransporta& t = FNFe.Transp.Transporta;
    // The group is left out only if all six fields are blank, so a carrier known by nothing but
    // its name is still written.
    if (Vazio(t.CNPJCPF) && Vazio(t.xNome) && Vazio(t.IE) && Vazio(t.xEnder) && Vazio(t.xMun) && Vazio(t.UF)) return;
    TGerador& g = *FGerador;
    g.wGrupo("transporta", "X03");
    if (!Vazio(t.CNPJCPF)) g.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
    g.wCampo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
    // As with the issuer, the word "ISENTO" has to be caught before the digits are extracted. It
    // is also exempt from the registration check, which uses the carrier's own state.
    if (rtl::Trim(t.IE) == "ISENTO") {
        g.wCampo(tcStr, "X07", "IE", 2, 14, 0, t.IE, "Inscrição Estadual");
    } else {
        g.wCampo(tcStr, "X07", "IE", 2, 14, 0, ExtrairDigitos(t.IE), "Inscrição Estadual");
        if (FOpcoes->ValidarInscricoes && !Vazio(t.IE) && !IEValida(t.IE, t.UF))
            g.wAlerta("X07", "IE", "Inscrição Estadual", ERR_MSG_INVALIDO);
    }
    g.wCampo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
    g.wCampo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
    if (!Vazio(t.UF)) {
        g.wCampo(tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
        AlertaUF("X10", "UF", "Sigla da UF", t.UF);
    }
    g.wGrupo("/transporta");
}

void TNFeW::GerarTranspRetTransp() {
    const TretTransp& r = FNFe.Transp.retTransp;
    // Any one filled value opens the group, and then all its fields are required. With only vServ
    // set, the others are still written or reported, including the check of cMunFG.
    if (!(r.vServ > 0 || r.vBCRet > 0 || r.pICMSRet > 0 || r.vICMSRet > 0 || !Vazio(r.CFOP) || r.cMunFG > 0)) return;
    TGerador& g = *FGerador;
    g.wGrupo("retTransp", "X11");
    g.wCampo(tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
             "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    g.wCampo(tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
    g.wCampo(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
    g.wCampo(tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
    g.wCampo(tcEsp, "X16", "CFOP", 4, 4, 1, ExtrairDigitos(r.CFOP), "CFOP");
    g.wCampo(tcStr, "X17", "cMunFG", 7, 7, 1, rtl::IntToStr(r.cMunFG), "Código do Município FG");
    if (!ValidarMunicipio(r.cMunFG)) g.wAlerta("X17", "cMunFG", "Código do Município FG", ERR_MSG_INVALIDO);
    g.wGrupo("/retTransp");
}

void TNFeW::GerarTranspVeicTransp() {
    const TveicTransp& v = FNFe.Transp.veicTransp;
    // Any of the three values opens the group, and plate and state are then required. An RNTC
    // alone therefore leads into the checks of the other two.
    if (Vazio(v.placa) && Vazio(v.UF) && Vazio(v.RNTC)) return;
    TGerador& g = *FGerador;
    g.wGrupo("veicTransp", "X18");
    g.wCampo(tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
    g.wCampo(tcStr, "X20", "UF", 2, 2, 1, v.UF, "Sigla da UF");
    AlertaUF("X20", "UF", "Sigla da UF", v.UF);
    g.wCampo(tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
    g.wGrupo("/veicTransp");
}

void TNFeW::GerarTranspReboque() {
    TGerador& g = *FGerador;
    const TreboqueCollection& r = FNFe.Transp.Reboque;
    // The limit is checked before the loop but does not shorten it: six trailers give one alert
    // and six groups.
    if (r.Count() > 5) AlertaOcorrencias("X22", "reboque", "Reboque", 5);
    for (int i = 0; i < r.Count(); ++i) {
        g.wGrupo("reboque", "X22");
        g.wCampo(tcStr, "X23", "placa", 6, 7, 1, r[i].placa, "Placa do Veículo");
        g.wCampo(tcStr, "X24", "UF", 2, 2, 1, r[i].UF, "Sigla da UF");
        AlertaUF("X24", "UF", "Sigla da UF", r[i].UF);
        g.wCampo(tcStr, "X25", "RNTC", 1, 20, 0, r[i].RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
        g.wGrupo("/reboque");
    }
}

void TNFeW::GerarTranspVol() {
    TGerador& g = *FGerador;
    const TVolCollection& vol = FNFe.Transp.Vol;
    for (int i = 0; i < vol.Count(); ++i) {
        const TVolCollectionItem& v = vol[i];
        g.wGrupo("vol", "X26");
        g.wCampo(tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados");
        g.wCampo(tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados");
        g.wCampo(tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados");
        g.wCampo(tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados");
        g.wCampo(tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)");
        g.wCampo(tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)");
        // The seals belong inside the vol group of the same index, so this call must stay before
        // the group is closed.
        GerarTranspVolLacres(i);
        g.wGrupo("/vol");
    }
}

void TNFeW::GerarTranspVolLacres(int i) {
    TGerador& g = *FGerador;
    const TLacresCollection& l = FNFe.Transp.Vol[i].Lacres;
    for (int j = 0; j < l.Count(); ++j) {
        g.wGrupo("lacres", "X33");
        g.wCampo(tcStr, "X34", "nLacre", 1, 60, 1, l[j].nLacre, "Número dos Lacres");
        g.wGrupo("/lacres");
    }
}

// ---- Billing and payment ----

void TNFeW::GerarCobr() {
    const TCobr& c = FNFe.Cobr;
    // This condition has to cover what GerarCobrFat and GerarCobrDup can write. If a field is
    // added to the test in GerarCobrFat it belongs here too, otherwise an invoice with just that
    // field would not open cobr. Instalments without invoice data also open it.
    if (Vazio(c.Fat.nFat) && !(c.Fat.vOrig > 0) && !(c.Fat.vDesc > 0) && !(c.Fat.vLiq > 0) && c.Dup.Count() == 0)
        return;
    FGerador->wGrupo("cobr", "Y01");
    GerarCobrFat();
    GerarCobrDup();
    FGerador->wGrupo("/cobr");
}

void TNFeW::GerarCobrFat() {
    const TFat& f = FNFe.Cobr.Fat;
    // Repeats the invoice part of the test in GerarCobr, since cobr may have been opened by
    // instalments alone; fat is then left out.
    if (Vazio(f.nFat) && !(f.vOrig > 0) && !(f.vDesc > 0) && !(f.vLiq > 0)) return;
    TGerador& g = *FGerador;
    g.wGrupo("fat", "Y02");
    g.wCampo(tcStr, "Y03", "nFat", 1, 60, 0, f.nFat, "Número da fatura");
    g.wCampo(tcDe2, "Y04", "vOrig", 1, 15, 0, f.vOrig, "Valor Original da Fatura");
    g.wCampo(tcDe2, "Y05", "vDesc", 1, 15, 0, f.vDesc, "Valor do desconto");
    g.wCampo(tcDe2, "Y06", "vLiq", 1, 15, 0, f.vLiq, "Valor Líquido da Fatura");
    g.wGrupo("/fat");
}

void TNFeW::GerarCobrDup() {
    TGerador& g = *FGerador;
    const TDupCollection& d = FNFe.Cobr.Dup;
    for (int i = 0; i < d.Count(); ++i) {
        g.wGrupo("dup", "Y07");
        g.wCampo(tcStr, "Y08", "nDup", 1, 60, 0, d[i].nDup, "Número da duplicata");
        g.wCampo(tcDat, "Y09", "dVenc", 10, 10, 0, d[i].dVenc, "Data de vencimento");
        g.wCampo(tcDe2, "Y10", "vDup", 1, 15, 1, d[i].vDup, "Valor da duplicata");
        g.wGrupo("/dup");
    }
    // 120 instalments pass; the 121st brings one alert after the whole list has been written.
    if (d.Count() > 120) AlertaOcorrencias("Y07", "dup", "Numero do item", 120);
}

// Writes the payments in one of two shapes. GerarInfNFe calls it for every model from 4.00 on, and
// in the 3.x layouts only for models other than 55.
void TNFeW::GerarPag() {
    TGerador& g = *FGerador;
    const TpagCollection& pag = FNFe.pag;
    const bool v400 = VersaoDF() >= 4.00;
    // Writes the card details, and only for credit or debit. A card payment with neither a CNPJ
    // nor a kind of integration gets no card group. Flag and authorisation number depend on the
    // CNPJ, so without it they are left out even if filled.
    auto card = [&](const TpagCollectionItem& p) {
        if (!(p.tPag == fpCartaoCredito || p.tPag == fpCartaoDebito) ||
            (p.CNPJ.empty() && p.tpIntegra == tiNaoInformado))
            return;
        g.wGrupo("card", "YA04");
        // From 4.00 the kind of integration is required inside the card group.
        g.wCampo(tcStr, "YA04a", "tpIntegra", 1, 1, v400 ? 1 : 0, tpIntegraToStr(p.tpIntegra),
                 "Tipo de Integração para pagamento");
        if (!p.CNPJ.empty()) {
            g.wCampo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
            g.wCampo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand), "Bandeira da Operadora de Cartão");
            g.wCampo(tcStr, "YA07", "cAut", 1, 20, 0, p.cAut, "Número da Autorização");
        }
        g.wGrupo("/card");
    };
    // The part common to both shapes. It opens no group itself, so the caller must have opened
    // detPag (from 4.00) or pag (before) first.
    auto pagamento = [&](const TpagCollectionItem& p) {
        g.wCampo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
        g.wCampo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
        card(p);
    };
    if (v400) {
        // 4.00: one pag group holding a detPag per payment and the change once at the end;
        // a document without payments declares "90" (no payment).
        g.wGrupo("pag", "YA01");
        // The model keeps change per payment, but from 4.00 it is written once, so it is summed:
        // 0.00 and 5.50 give a single vTroco of 5.50. In the older shape change is not written.
        Currency troco;
        if (pag.Count() == 0) {
            // A local item stands in for the missing payment, so the list in the model stays
            // empty. The loop below then has nothing to do and the change stays zero.
            TpagCollectionItem semPagamento;
            semPagamento.tPag = fpSemPagamento;
            g.wGrupo("detPag", "YA01a");
            pagamento(semPagamento);
            g.wGrupo("/detPag");
        }
        for (int i = 0; i < pag.Count(); ++i) {
            g.wGrupo("detPag", "YA01a");
            pagamento(pag[i]);
            g.wGrupo("/detPag");
            troco += pag[i].vTroco;
        }
        g.wCampo(tcDe2, "YA09", "vTroco", 1, 15, 1, troco, "Valor do troco");
        g.wGrupo("/pag");
    } else {
        for (int i = 0; i < pag.Count(); ++i) {
            g.wGrupo("pag", "YA01");
            pagamento(pag[i]);
            g.wGrupo("/pag");
        }
    }
    if (pag.Count() > 100) AlertaOcorrencias("YA01", "pag", "", 100);
}

// ---- Additional groups ----

void TNFeW::GerarInfAdic() {
    const TInfAdic& a = FNFe.InfAdic;
    // Free texts and the three lists are tested together; one filled entry in any of them opens
    // the group.
    if (Vazio(a.infAdFisco) && Vazio(a.infCpl) && a.obsCont.Count() == 0 && a.obsFisco.Count() == 0 &&
        a.procRef.Count() == 0)
        return;
    TGerador& g = *FGerador;
    g.wGrupo("infAdic", "Z01");
    g.wCampo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco, "Informações adicionais de interesse do Fisco");
    g.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl, "Informações complementares de interesse do contribuinte");
    GerarInfAdicObsCont();
    GerarInfAdicObsFisco();
    GerarInfAdicProcRef();
    g.wGrupo("/infAdic");
}

void TNFeW::GerarInfAdicObsCont() {
    TGerador& g = *FGerador;
    const TobsContCollection& o = FNFe.InfAdic.obsCont;
    if (o.Count() > 10) AlertaOcorrencias("Z04", "obsCont", "Observações de interesse do contribuite", 10);
    for (int i = 0; i < o.Count(); ++i) {
        // xCampo is an attribute inside the group tag and does not pass through wCampo, so its
        // length and emptiness are checked by hand below. The checks use the trimmed name: 20
        // characters plus trailing blanks raise no alert.
        g.wGrupo("obsCont xCampo=\"" + o[i].xCampo + "\"", "Z04");
        const std::string campo = rtl::Trim(o[i].xCampo);
        if (rtl::Length(campo) > 20) g.wAlerta("ZO5", "xCampo", "Identificação do Campo", ERR_MSG_MAIOR);
        if (campo.empty()) g.wAlerta("ZO5", "xCampo", "Identificação do Campo", ERR_MSG_VAZIO);
        g.wCampo(tcStr, "Z06", "xTexto", 1, 60, 1, o[i].xTexto, "Conteúdo do Campo");
        g.wGrupo("/obsCont");
    }
}

void TNFeW::GerarInfAdicObsFisco() {
    TGerador& g = *FGerador;
    const TobsFiscoCollection& o = FNFe.InfAdic.obsFisco;
    if (o.Count() > 10) AlertaOcorrencias("Z07", "obsFisco", "Observações de interesse do fisco", 10);
    for (int i = 0; i < o.Count(); ++i) {
        const std::string campo = rtl::Trim(o[i].xCampo);
        // Here the trimmed name goes into the attribute, so checks and output work on the same
        // text.
        g.wGrupo("obsFisco xCampo=\"" + campo + "\"", "Z07");
        if (rtl::Length(campo) > 20) g.wAlerta("ZO8", "xCampo", "Identificação do Campo", ERR_MSG_MAIOR);
        if (campo.empty()) g.wAlerta("ZO8", "xCampo", "Identificação do Campo", ERR_MSG_VAZIO);
        g.wCampo(tcStr, "Z09", "xTexto", 1, 60, 1, o[i].xTexto, "Conteúdo do Campo");
        g.wGrupo("/obsFisco");
    }
}

void TNFeW::GerarInfAdicProcRef() {
    TGerador& g = *FGerador;
    const TprocRefCollection& p = FNFe.InfAdic.procRef;
    for (int i = 0; i < p.Count(); ++i) {
        g.wGrupo("procRef", "Z10");
        g.wCampo(tcStr, "Z11", "nProc", 1, 60, 1, p[i].nProc, "Identificador do processo ou ato concessório");
        g.wCampo(tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoToStr(p[i].indProc),
                 "Indicador da origem do processo");
        g.wGrupo("/procRef");
    }
}

void TNFeW::GerarExporta() {
    TGerador& g = *FGerador;
    const TExporta& e = FNFe.exporta;
    const char* const descricaoUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
    // The version decides both the tag names and the model fields they come from: UFembarq and
    // xLocEmbarq before 3.10, UFSaidaPais and xLocExporta from then on. A note moved to a newer
    // layout needs the newer fields filled, or the group is left out. In each branch one of its
    // two fields is enough to open the group.
    if (VersaoDF() < 3.10) {
        if ((rtl::Trim(e.UFembarq) + rtl::Trim(e.xLocEmbarq)).empty()) return;
        g.wGrupo("exporta", "ZA01");
        g.wCampo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, descricaoUF);
        AlertaUF("ZA02", "UFEmbarq", descricaoUF, e.UFembarq);
        g.wCampo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq, "Local onde ocorrerá o embarque dos produtos");
    } else {
        if ((rtl::Trim(e.UFSaidaPais) + rtl::Trim(e.xLocExporta)).empty()) return;
        g.wGrupo("exporta", "ZA01");
        g.wCampo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, descricaoUF);
        AlertaUF("ZA02", "UFSaidaPais", descricaoUF, e.UFSaidaPais);
        g.wCampo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta, "Local onde ocorrerá o embarque dos produtos");
        g.wCampo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
    }
    g.wGrupo("/exporta");
}

void TNFeW::GerarCompra() {
    const TCompra& c = FNFe.compra;
    // The three trimmed texts are joined, so the group is left out only when all of them are
    // blank.
    if ((rtl::Trim(c.xNEmp) + rtl::Trim(c.xPed) + rtl::Trim(c.xCont)).empty()) return;
    TGerador& g = *FGerador;
    g.wGrupo("compra", "ZB01");
    g.wCampo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
    g.wCampo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    g.wCampo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    g.wGrupo("/compra");
}

void TNFeW::GerarCana() {
    const TCana& c = FNFe.cana;
    // Totals and amounts alone do not open the group; it takes the harvest, the reference month, a
    // daily supply or a deduction.
    if (Vazio(c.safra) && Vazio(c.ref) && c.fordia.Count() == 0 && c.deduc.Count() == 0) return;
    TGerador& g = *FGerador;
    g.wGrupo("cana", "ZC01");
    g.wCampo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    g.wCampo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    // Daily supplies come between the reference month and the quantities, and deductions between
    // the quantities and the amounts. That is the tag order, so neither call can be moved to join
    // the other list.
    GerarCanaForDia();
    g.wCampo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
    g.wCampo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
    g.wCampo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
    GerarCanaDeduc();
    g.wCampo(tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
    g.wCampo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
    g.wCampo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
    g.wGrupo("/cana");
}

void TNFeW::GerarCanaForDia() {
    TGerador& g = *FGerador;
    const TForDiaCollection& f = FNFe.cana.fordia;
    // The same as more than 31, one entry for each day of the longest month. The check looks at
    // the number of entries, so a repeated day raises no alert here.
    if (f.Count() >= 32) AlertaOcorrencias("ZC04", "forDia", "Grupo de Fornecimento diário de cana", 31);
    for (int i = 0; i < f.Count(); ++i) {
        g.wGrupo("forDia dia=\"" + rtl::IntToStr(f[i].dia) + "\"", "ZC04");
        g.wCampo(tcDe10, "ZC06", "qtde", 11, 21, 1, f[i].qtde, "Quantidade");
        g.wGrupo("/forDia");
    }
}

void TNFeW::GerarCanaDeduc() {
    TGerador& g = *FGerador;
    const TDeducCollection& d = FNFe.cana.deduc;
    // Ten deductions pass; with eleven there is one alert and all of them are still written. Their
    // sum is not calculated here: GerarCana writes vTotDed from the model.
    if (d.Count() > 10) AlertaOcorrencias("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", 10);
    for (int i = 0; i < d.Count(); ++i) {
        g.wGrupo("deduc", "ZC10");
        g.wCampo(tcStr, "ZC11", "xDed", 1, 60, 1, d[i].xDed, "Descrição da Dedução");
        g.wCampo(tcDe2, "ZC12", "vDed", 1, 15, 1, d[i].vDed, "Valor da Dedução");
        g.wGrupo("/deduc");
    }
}

}  // namespace nfe
