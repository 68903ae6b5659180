// NFC-e of the till: the NF-e component set from the company's settings, the
// document built from a stored order, its XML text and sending results kept
// in the data base, the contingency records and the receipt printed as a
// management report.
#include <cmath>
#include <exception>
#include <string>

#include "core/uCamposDados.h"
#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "dfe/pcnConversao.h"
#include "dfe/pcnConversaoNFe.h"
#include "dfe/pcnConversaoTributos.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/danfe/BrioNFeDANFCeFortes.h"
#include "nfe/services/NFeWebServices.h"
#include "paf/BrioBlocoX.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

using namespace dfe;

namespace {

// Goes into xJust when the emission is not normal. The NF-e layout wants between 15 and 256
// characters there, so a shorter text would be refused.
const char* const kJustificativaContingencia = "FALHA TECNICA - FALTA DE CONEXÃO INTERNET";

using campos::Int;
using campos::Num;
using campos::Txt;
// Trimmed, so that a column holding only blanks counts as empty in the tests below.
std::string Tr(const db::TDataSet& ds, const char* nome) { return rtl::Trim(Txt(ds, nome)); }
// A column that must hold a whole number (a code, a postcode); conversion errors pass to the caller.
int Inteiro(const db::TDataSet& ds, const char* nome) { return rtl::StrToInt(Tr(ds, nome)); }
// Only a blank becomes 0; text that is not a number still throws. It serves the customer's
// address, which may be missing, while the issuer's codes go through Inteiro and must be there.
int InteiroOuZero(const db::TDataSet& ds, const char* nome) {
    const std::string t = Tr(ds, nome);
    return t.empty() ? 0 : rtl::StrToInt(t);
}

// The component belongs to paf::DmBrio, which must have been created before anything here is
// called. Its document list and settings are shared by the methods of this unit.
nfe::TBrioNFe& NFe() { return *paf::DmBrio->BrioNFe1; }

std::string PastaExecutavel() { return rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(rtl::ApplicationExeName())); }

// The item's ICMS groups that carry the tax of the operation itself and the one by
// substitution (the others leave those values out of the document).
bool CarregaICMSProprio(TpcnCSTIcms cst) {
    return cst == cst00 || cst == cst10 || cst == cst20 || cst == cst51 || cst == cst70 || cst == cst90;
}
// CST 10, 70 and 90 are in both lists, 30 only in this one, and 00, 20 and 51 only in the one
// above. GerarNFe uses the lists to decide which totals an item adds to.
bool CarregaICMSST(TpcnCSTIcms cst) { return cst == cst10 || cst == cst30 || cst == cst70 || cst == cst90; }

// A code the conversion does not know gives back padrao, so a bad setting leaves the value in
// force unchanged.
TpcnTipoEmissao FormaPorCodigo(int codigo, TpcnTipoEmissao padrao) {
    bool ok = false;
    const TpcnTipoEmissao t = StrToTipoEmissao(ok, std::to_string(codigo));
    return ok ? t : padrao;
}

}  // namespace

// ---------------------------------------------------------------- configuration

void TDmQuendor::AtualizaConfigBrio() {
    // Company and settings are read again before anything is copied; CdsEmpresa supplies the
    // receipt's contact data further down.
    Dados_Empresa(IdEmpresa);
    Dados_Config(IdEmpresa);
    nfe::TBrioNFe& c = NFe();
    auto& cfg = c.Configuracoes();
    cfg.Certificados().SetNumeroSerie(sSerial);
    cfg.Certificados().SetSenha("");
    // The form already set is passed as the fallback, so an unknown code in sFormas keeps it.
    cfg.Geral().SetFormaEmissao(FormaPorCodigo(sFormas, cfg.Geral().FormaEmissao()));
    cfg.Geral().Salvar = sSalvaArq;
    cfg.Arquivos().SetPathSalvar(sPathArq);
    // The security code lives in NFE_TOKEN (100 characters) and its id in NFE_IDTOKEN (10): a
    // code of up to 36 characters fits only the first.
    if (!sToken.empty()) {
        // Identifier and code are set together or not at all, since the QR code needs the pair.
        // With no code the component keeps what it had.
        cfg.Geral().SetIdCSC(sIDToken);
        cfg.Geral().SetCSC(sToken);
    }
    cfg.Geral().ModeloDF = moNFCe;
    // The setting is an index: 0 is layout 2.00, 1 is 3.00 and 2 is 3.10. Another value keeps the
    // component's version, which GerarNFe reads back when it fills the dates.
    if (sVersaoDF == 0) cfg.Geral().VersaoDF = ve200;
    if (sVersaoDF == 1) cfg.Geral().VersaoDF = ve300;
    if (sVersaoDF == 2) cfg.Geral().VersaoDF = ve310;
    // The schemas are looked for beside the executable, so the result does not depend on the
    // working directory.
    cfg.Arquivos().SetPathSchemas(PastaExecutavel() + "Schemas");
    cfg.Geral().ExibirErroSchema = false;
    cfg.Geral().IncluirQRCodeXMLNFCe = true;
    cfg.Geral().SetFormatoAlerta("Campo:%DESCRICAO% - %MSG%");
    // The state whose web services are called may differ from the company's own; the auxiliary one
    // counts only when sUsarWSAux is exactly "S".
    cfg.WebServices().SetUF(sUsarWSAux == "S" ? sUFWSAux : sUFWS);
    bool ok = false;
    // sAmbiente counts from 0 and the layout from 1, so 0 becomes 1, production, and 1 becomes 2,
    // homologation. GerarNFe applies the same shift when it asks for a number.
    const TpcnTipoAmbiente amb = StrToTipoAmbiente(ok, std::to_string(sAmbiente + 1));
    if (ok) cfg.WebServices().SetAmbiente(amb);
    cfg.WebServices().Visualizar = sWSVisualizar == "S";
    cfg.WebServices().SetProxyHost(sHost);
    cfg.WebServices().SetProxyPort(sPorta);
    cfg.WebServices().SetProxyUser(sUsuario);
    cfg.WebServices().SetProxyPass(sSenhaWS);
    // Authorities trusted besides the system's (the demo's simulated one), section [NFCE] of
    // ArqVerifica.ini.
    c.SSL().ArquivoCA = ini::TIniFile(paf::ArquivoArqVerifica()).ReadString("NFCE", "ARQUIVO_CA", "");

    nfe::TBrioNFeDANFCeFortes& danfce = *paf::DmBrio->BrioNFeDANFCeFortes1;
    // The receipt class is linked to the component before c.DANFE() is dereferenced below without
    // a test.
    danfce.SetBrioNFe(&c);
    danfce.SetPathPDF(sPathArq);
    danfce.TipoDANFE = tiNFCe;
    danfce.ImprimeEmUmaLinha = true;
    nfe::TBrioNFeDANFEClass& p = *c.DANFE();
    p.Sistema = rtl::ExtractFileName(rtl::ApplicationExeName());
    p.Usuario = PAFECF->gNomeOperador;
    // The receipt printer, section [NFCE] of ArqVerifica.ini: a printer's name, empty for the
    // system's default destination, "PDF" for a file (also what an empty one gives when no
    // printer is installed).
    p.Impressora = ini::TIniFile(paf::ArquivoArqVerifica()).ReadString("NFCE", "IMPRESSORA", "");
    p.MostrarPreview = sVisualizaDanfe == "S";
    p.NumCopias = 1;
    p.Fax = Txt(CdsEmpresa, "TELEFAX");
    p.Email = Txt(CdsEmpresa, "EMAIL");
    p.Site = Txt(CdsEmpresa, "SITE");
    p.ImprimirDescPorc = true;
    p.Logo = sLogoMarca;
    p.SetPathPDF(sPathArq);
}


// ---------------------------------------------------------------- the document

int TDmQuendor::RetornaNumNfe(const std::string& pModelo, int pAmbiente) {
    // The number depends on company, model and environment, so the caller must pass the same
    // environment the document will carry. 0 means that the procedure gave no row.
    TConsulta c({"select numero_doc from retorna_numero_nfe(:pIDEMpresa,:pModelo,:pAmbiente)"});
    c.P("pIDEMpresa").SetAsInteger(IdEmpresa);
    c.P("pModelo").SetAsString(pModelo);
    c.P("pAmbiente").SetAsInteger(pAmbiente);
    c.q.Open();
    return c.q.IsEmpty() ? 0 : c.F("numero_doc").AsInteger();
}

// Builds one document in the component from a stored order, and neither signs nor sends it.
// AtualizaConfigBrio must have run, as the layout version comes from the component, and CdsEmpresa
// must be loaded. False means that no usable document is there; a half-built one may stay in the
// list until the next call clears it.
bool TDmQuendor::GerarNFe(int pID, bool /*Apropria*/, bool /*NFCe*/, bool ContingenciaOff) {
    try {
        std::string uf = Tr(CdsEmpresa, "UF");
        // The alternative state replaces the company's in both places that use it, the state code
        // of the document and the issuer's address, so the two agree.
        if (!rtl::Trim(PAFECF->gUFAlternada).empty()) uf = rtl::Trim(PAFECF->gUFAlternada);
        // An order that is not found ends here without a message, unlike the errors caught at the
        // end.
        if (!Dados_Pedido(pID, 0)) return false;
        Dados_PedidoItens(pID);
        Dados_PedidoFP(pID, false);
        DmClientes->Dados_Contato(Int(CdsPedidos, "IDCLIENTE"));
        db::TDataSet& cli = DmClientes->CdsContatos;

        // A number is taken only when the order has none, and is saved before the document is
        // built. Generating the same order again therefore reuses its number and leaves no gap in
        // the sequence.
        if (Tr(CdsPedidos, "NUMERO_DOC").empty()) {
            CdsPedidos.Edit();
            CdsPedidos.FieldByName("NUMERO_DOC")
                .SetAsString(ZerosEsquerda(std::to_string(RetornaNumNfe("65", sAmbiente + 1)), 6));
            if (!GravaDataSet(CdsPedidos)) return false;
        }

        nfe::TBrioNFe& comp = NFe();
        // The list is emptied first, so it holds just this document; n is a reference into it and
        // is filled in place.
        comp.NotasFiscais().Clear();
        nfe::TNFe& n = comp.NotasFiscais().Add().NFe();
        const TpcnVersaoDF versao = comp.Configuracoes().Geral().VersaoDF;

        // Identification. The numeric code of the key is drawn at random by the writer (0), so
        // that keys cannot be guessed from the order numbers.
        nfe::TIde& ide = n.Ide;
        ide.cNF = 0;
        ide.natOp = Txt(CdsPedidos, "NATOP");
        // An order with accounts to receive is declared as a sale on term, one without them as
        // paid at once.
        ide.indPag = Dados_ContasPedido(pID, 0) ? ipPrazo : ipVista;
        ide.modelo = 65;
        // The series is fixed; EmitereGerecialNFCe prints it as 001, so a change here has to be
        // made there too.
        ide.serie = 1;
        ide.nNF = Inteiro(CdsPedidos, "NUMERO_DOC");
        // One reading of the clock serves issue, departure and contingency, so the three cannot
        // differ by a second.
        const rtl::TDateTime agora = rtl::Now();
        ide.dEmi = agora;
        ide.dSaiEnt = agora;
        // Layout 3.10 joins date and time of departure in one field, so the separate time is
        // filled only for the others.
        ide.hSaiEnt = versao == ve310 ? 0 : agora;
        ide.tpNF = tnSaida;
        // The argument wins over the settings: with ContingenciaOff the document is off-line
        // whatever sFormas says.
        ide.tpEmis = ContingenciaOff ? teOffLine : FormaPorCodigo(sFormas, ide.tpEmis);
        // The moment and the reason of contingency go only with an emission that is not normal;
        // the layout does not accept them otherwise. DataContingencia later reads this moment back
        // from the stored XML.
        if (ide.tpEmis != teNormal) {
            ide.dhCont = agora;
            ide.xJust = kJustificativaContingencia;
        }
        ide.tpAmb = sAmbiente == 0 ? taProducao : taHomologacao;
        ide.verProc = RetornaVersaoExe();
        ide.cUF = UFtoCUF(uf);
        ide.cMunFG = Inteiro(CdsEmpresa, "COD_MUNICIPIO");
        ide.finNFe = fnNormal;
        ide.idDest = doInterna;
        ide.tpImp = tiNFCe;
        ide.indFinal = cfConsumidorFinal;
        ide.indPres = pcPresencial;

        // Issuer.
        const int crt = Int(CdsEmpresa, "CRT");
        nfe::TEmit& e = n.Emit;
        // The column holds 0, 1 or something else for the three regimes. The same number decides
        // further down between CSOSN and CST and whether the ICMS totals are filled.
        e.CRT = crt == 0 ? crtSimplesNacional : crt == 1 ? crtSimplesExcessoReceita : crtRegimeNormal;
        e.CNPJCPF = Txt(CdsEmpresa, "CNPJ_CPF");
        e.IE = Txt(CdsEmpresa, "INSCRICAO_RG");
        e.IEST.clear();
        e.xNome = Txt(CdsEmpresa, "RAZAO_SOCIAL");
        e.xFant = Txt(CdsEmpresa, "FANTASIA");
        e.IM = Txt(CdsEmpresa, "INSC_MUNIC");
        // The layout takes the activity code as digits only, so a code typed as 4711-3/02 goes out
        // as 4711302.
        e.CNAE = SomenteNumeros(Txt(CdsEmpresa, "CNAE"));
        e.EnderEmit.xLgr = Txt(CdsEmpresa, "ENDERECO");
        e.EnderEmit.nro = Txt(CdsEmpresa, "NUMERO");
        e.EnderEmit.xCpl = Txt(CdsEmpresa, "COMPLEMENTO");
        e.EnderEmit.xBairro = Txt(CdsEmpresa, "BAIRRO");
        // Inteiro throws on a blank, so a company with no city code or postcode stops the document
        // here with a message.
        e.EnderEmit.cMun = Inteiro(CdsEmpresa, "COD_MUNICIPIO");
        e.EnderEmit.xMun = Txt(CdsEmpresa, "CIDADE");
        e.EnderEmit.UF = uf;
        e.EnderEmit.CEP = Inteiro(CdsEmpresa, "CEP");
        e.EnderEmit.fone = Txt(CdsEmpresa, "TELEFONE");
        e.EnderEmit.cPais = 1058;
        e.EnderEmit.xPais = "BRASIL";

        // Recipient and delivery place.
        nfe::TDest& d = n.Dest;
        // The tax number is the one kept in the order, while name and address come from the
        // contact registered for it.
        d.CNPJCPF = Txt(CdsPedidos, "CNPJCPF");
        d.indIEDest = inNaoContribuinte;
        d.IE.clear();
        d.ISUF.clear();
        d.xNome = Txt(cli, "NOME");
        d.EnderDest.xLgr = Txt(cli, "ENDERECO");
        d.EnderDest.nro = Txt(cli, "NUM_END");
        d.EnderDest.xCpl = Txt(cli, "COMPLEMENTO");
        d.EnderDest.xBairro = Txt(cli, "BAIRRO_END");
        // A customer without city code or postcode gets 0 and does not stop the sale.
        d.EnderDest.cMun = InteiroOuZero(cli, "CODCIDADE");
        d.EnderDest.xMun = Txt(cli, "CIDADE_END");
        d.EnderDest.UF = Txt(cli, "UF_END");
        d.EnderDest.CEP = InteiroOuZero(cli, "CEP_END");
        d.EnderDest.cPais = 1058;
        d.EnderDest.xPais = "BRASIL";
        d.EnderDest.fone = Txt(cli, "TELEFONE");

        nfe::TEntrega& ent = n.Entrega;
        ent.CNPJCPF = Txt(CdsPedidos, "CNPJCPF");
        // The delivery address is the order's own copy and may differ from the contact's; only the
        // city code below still comes from the contact.
        ent.xLgr = Txt(CdsPedidos, "END_ENTREGA");
        ent.nro = Txt(CdsPedidos, "NUM_END_ENTREGA");
        ent.xCpl = Txt(CdsPedidos, "COMPL_END_ENTREGA");
        ent.xBairro = Txt(CdsPedidos, "BAIRRO_END_ENTREGA");
        ent.xMun = Txt(CdsPedidos, "CID_END_ENTREGA");
        ent.UF = Txt(CdsPedidos, "UF_END_ENTREGA");
        const std::string codCidade = SomenteNumeros(Txt(cli, "CODCIDADE"));
        // Punctuation is removed before the conversion, and a code without digits becomes 0.
        ent.cMun = codCidade.empty() ? 0 : rtl::StrToInt(codCidade);

        // A shop with no accountant registered authorises no reader.
        if (!rtl::Trim(SomenteNumeros(sCNPJContador)).empty() &&
            SomenteNumeros(sCNPJContador).find_first_not_of('0') != std::string::npos)
            n.autXML.Add().CNPJCPF = sCNPJContador;

        // Items. The tax totals are those of the items the document carries: the order's own
        // tax columns also count the cancelled items, which the authority refuses.
        struct {
            // Currency is a fixed-point type, so adding many items does not gather the rounding
            // errors of a double: 0.10 and 0.20 make exactly 0.30.
            rtl::Currency vBC, vICMS, vBCST, vST, vPIS, vCOFINS;
        } soma;
        // A COO of 1 or more means that a fiscal coupon already exists for the order; the CFOP
        // below depends on it.
        const bool comCupom = Int(CdsPedidos, "COO") >= 1;
        int nItem = 0;
        for (CdsPedidoItens.First(); !CdsPedidoItens.Eof(); CdsPedidoItens.Next()) {
            // The number grows only for the items that go into the document, so it has no gaps:
            // with the second of three items cancelled, the third is sent as item 2.
            if (Txt(CdsPedidoItens, "CANCELADO") != "N") continue;
            ++nItem;
            // Unit, NCM, CEST and ICMS rate are read from the product, so it must be loaded before
            // prod is used.
            DmProdutos->Dados_Produto(Int(CdsPedidoItens, "IDPRODUTO"));
            db::TDataSet& prod = DmProdutos->CdsProdutos;
            nfe::TDetCollectionItem& det = n.Det.Add();
            nfe::TProd& p = det.Prod;
            p.nItem = nItem;
            p.cProd = Txt(CdsPedidoItens, "IDPRODUTO");
            const std::string ean = Tr(CdsPedidoItens, "EAN13");
            // Only a 13-digit code with a valid check digit is sent. Internal or mistyped codes go
            // out empty, as a wrong one would have the document refused.
            p.cEAN = ean.size() == 13 && ValidaEAN13(ean) ? ean : std::string();
            p.cEANTrib = p.cEAN;
            p.xProd = Txt(CdsPedidoItens, "DESCRICAO");
            p.NCM = Txt(prod, "CODIGO_NCM");
            if (!Tr(prod, "COD_CEST").empty()) p.CEST = Tr(prod, "COD_CEST");
            p.EXTIPI.clear();
            // 5929 is the CFOP for goods already recorded on a fiscal coupon. Without a coupon the
            // item's own CFOP is used.
            p.CFOP = comCupom ? std::string("5929") : Txt(CdsPedidoItens, "CFOP");
            p.uCom = Txt(prod, "UNIDADE");
            p.uTrib = p.uCom;
            p.qCom = Num(CdsPedidoItens, "QUANTIDADE");
            // Sale and tax units are the same here, so quantity and price are simply repeated in
            // the tax fields.
            p.qTrib = p.qCom;
            p.vUnCom = Num(CdsPedidoItens, "VALOR");
            p.vUnTrib = p.vUnCom;
            p.vProd = Num(CdsPedidoItens, "VALOR_TOTAL");
            p.vFrete = 0.0;
            p.vSeg = 0.0;
            p.vDesc = Num(CdsPedidoItens, "DESCONTO");

            nfe::TICMS& icms = det.Imposto.ICMS;
            bool ok = false;
            // The simplified regime, 0, describes the tax by CSOSN; 1 and 2 use the CST. Only the
            // CST is tested for the totals below.
            if (crt == 0) icms.CSOSN = StrToCSOSNIcms(ok, Tr(CdsPedidoItens, "CSOSN"));
            if (crt == 1 || crt == 2) icms.CST = StrToCSTIcmsDFe(ok, Tr(CdsPedidoItens, "CST"));
            icms.orig = oeNacional;
            icms.modBC = dbiValorOperacao;
            icms.vBC = Num(CdsPedidoItens, "BASE_ICMS");
            icms.pICMS = Num(prod, "ALIQUOTA_ICMS");
            icms.vICMS = Num(CdsPedidoItens, "VALOR_ICMS");
            icms.modBCST = dbisMargemValorAgregado;
            icms.pMVAST = Num(CdsPedidoItens, "MVA");
            icms.pRedBCST = 0.0;
            icms.vBCST = Num(CdsPedidoItens, "BASE_ICMS_ST");
            icms.vICMSST = Num(CdsPedidoItens, "VALOR_ICMS_ST");
            icms.pRedBC = Num(CdsPedidoItens, "REDUCAO_BASE");
            // An item is added only if its CST group writes these values in the XML. One with CST
            // 60 and a base of 50.00 adds nothing, so the totals match what the authority sums
            // from the items.
            if (crt > 0 && CarregaICMSProprio(icms.CST)) {
                soma.vBC += icms.vBC;
                soma.vICMS += icms.vICMS;
            }
            // Tested apart from the case above because CST 10, 70 and 90 add to both pairs of
            // totals, while 30 adds only to this one.
            if (crt > 0 && CarregaICMSST(icms.CST)) {
                soma.vBCST += icms.vBCST;
                soma.vST += icms.vICMSST;
            }

            // An item with no CST for PIS has no PIS values in the document, and so none in the
            // total.
            if (!Tr(CdsPedidoItens, "CST_PIS").empty()) {
                det.Imposto.PIS.CST = StrToCstPisDFe(ok, Tr(CdsPedidoItens, "CST_PIS"));
                det.Imposto.PIS.vBC = Num(CdsPedidoItens, "BASE_PIS");
                det.Imposto.PIS.pPIS = Num(CdsPedidoItens, "ALIQ_PIS");
                det.Imposto.PIS.vPIS = Num(CdsPedidoItens, "VALOR_PIS");
                soma.vPIS += det.Imposto.PIS.vPIS;
            }
            // COFINS follows the rule of PIS: without a CST neither the item nor the total
            // receives a value.
            if (!Tr(CdsPedidoItens, "CST_COFINS").empty()) {
                det.Imposto.COFINS.CST = StrToCstCofinsDFe(ok, Tr(CdsPedidoItens, "CST_COFINS"));
                det.Imposto.COFINS.vBC = Num(CdsPedidoItens, "BASE_COFINS");
                det.Imposto.COFINS.pCOFINS = Num(CdsPedidoItens, "ALIQ_COFINS");
                det.Imposto.COFINS.vCOFINS = Num(CdsPedidoItens, "VALOR_COFINS");
                soma.vCOFINS += det.Imposto.COFINS.vCOFINS;
            }
        }

        // Totals and transport.
        nfe::TICMSTot& t = n.Total.ICMSTot;
        t.vProd = Num(CdsPedidos, "VALOR");
        // In the simplified regime these fields keep their initial values, in line with the items,
        // whose ICMS was not summed either.
        if (crt > 0) {
            t.vBC = soma.vBC;
            t.vICMS = soma.vICMS;
            t.vBCST = soma.vBCST;
            t.vST = soma.vST;
            t.vFrete = Num(CdsPedidos, "VALOR_FRETE");
            t.vSeg = Num(CdsPedidos, "VALOR_SEGURO");
        }
        t.vDesc = Num(CdsPedidos, "DESCONTO");
        t.vII = 0.0;
        t.vIPI = Num(CdsPedidos, "VALOR_IPI");
        // PIS and COFINS are summed in each regime, so they stand outside the test on crt.
        t.vPIS = soma.vPIS;
        t.vCOFINS = soma.vCOFINS;
        t.vOutro = 0.0;
        t.vNF = Num(CdsPedidos, "VALOR_TOTAL");
        n.Total.ISSQNtot = nfe::TISSQNtot{};
        n.Total.retTrib = nfe::TretTrib{};
        n.Transp.modFrete = mfSemFrete;

        // Payments.
        double troco = 0;
        Dados_PedidoFP(pID, false);
        for (CdsPedidoFP.First(); !CdsPedidoFP.Eof(); CdsPedidoFP.Next()) {
            const double valor = Num(CdsPedidoFP, "VALOR");
            const double trocoLinha = Num(CdsPedidoFP, "TROCO");
            const int tipo = Int(CdsPedidoFP, "TIPO_DOCUMENTO");
            // Types outside 0 to 6 are left out of the payments altogether; within the range,
            // those without a case of their own become store credit.
            if (tipo < 0 || tipo > 6) continue;
            nfe::TpagCollectionItem& pag = n.pag.Add();
            pag.vPag = valor;
            switch (tipo) {
                case 0:
                    pag.tPag = fpDinheiro;
                    // For cash the document carries what stayed in the till: 50.00 handed over
                    // with 12.50 of change gives a payment of 37.50, and the 12.50 goes to troco.
                    pag.vPag = valor - trocoLinha;
                    troco += trocoLinha;
                    break;
                case 1: pag.tPag = fpCheque; break;
                // Anything but the exact text "CREDITO" counts as debit, a blank included.
                case 2: pag.tPag = Tr(CdsPedidoFP, "TIPO_TEF") == "CREDITO" ? fpCartaoCredito : fpCartaoDebito; break;
                case 6: pag.tPag = fpOutro; break;
                // Takes types 3, 4 and 5, as those below 0 or above 6 were skipped before.
                default: pag.tPag = fpCreditoLoja; break;
            }
        }

        // The change goes to the receipt with the payments (the layout's payments carry none).
        if (nfe::TBrioNFeDANFEClass* recibo = comp.DANFE()) recibo->vTroco = troco;

        // Additional information.
        const std::string mascara = PAFECF->gMascaraDec;
        auto fmt = [&](double v) { return rtl::FormatFloat(mascara, v); };
        // The text is gathered line by line, and lines that do not apply to this sale, such as
        // coupon number or change, are left out rather than printed empty.
        std::string inf = "MD-5: " + PAFECF->gMD5 + "\r\n";
        if (Int(CdsPedidos, "COO") > 0)
            inf += "Número do COO do cupom: " + ZerosEsquerda(std::to_string(Int(CdsPedidos, "COO")), 6) + "\r\n";
        if (troco > 0) inf += "Valor do troco: R$" + fmt(troco) + "\r\n";
        inf += "Val Aprox trib. Fed. R$" + fmt(Num(CdsPedidos, "VAL_CARGA_FED")) + " Est. R$" +
               fmt(Num(CdsPedidos, "VAL_CARGA_EST")) + " Mun. R$" + fmt(Num(CdsPedidos, "VAL_CARGA_MUN")) +
               " Fonte IBPT\r\n";
        if (TipoEmissor == 1) inf += "OPERADOR: " + PAFECF->gNomeOperador + " - Caixa: " + PAFECF->gCaixa + "\r\n";
        n.InfAdic.infCpl = inf;
        n.InfAdic.infAdFisco.clear();
        return true;
    } catch (const std::exception& ex) {
        // Errors of conversion, data base or component all end here. The user has then already
        // seen the message, and the caller needs to look only at the result.
        ui::MessageDlg(ex.what(), ui::TMsgDlgType::mtError, ui::mbOK);
        return false;
    }
}

// ---------------------------------------------------------------- storage and sending results

void TDmQuendor::GravaArquivoXML(const std::string& Chave_nfe, const std::string& Arquivoxml) {
    // LocalizaXMLBanco looks for keys written as "NFe" followed by digits, so Chave_nfe has to
    // come in that form for the text to be found again.
    TConsulta c({"execute procedure nfe_xml_iu(:Chave, :Usuario, :Arquivo)"});
    c.P("Chave").SetAsString(Chave_nfe);
    c.P("Usuario").SetAsString(PAFECF->gNomeOperador);
    c.P("Arquivo").SetAsString(Arquivoxml);
    c.q.ExecSQL();
}

bool TDmQuendor::LocalizaXMLBanco(std::string& MemoResp, const std::string& ChaveNFe) {
    try {
        TConsulta c({"select x.arquivo_xml from nfe_xml x", "where x.chave_nfe = :pChave"});
        // The key is brought to the stored form first, so it can be passed with or without the
        // "NFe" prefix or with separators.
        c.P("pChave").SetAsString("NFe" + SomenteNumeros(ChaveNFe));
        c.q.Open();
        // False covers both a key with no record and an error, but only the error shows a message.
        // MemoResp is not changed when no record is found.
        if (c.q.IsEmpty()) return false;
        MemoResp = c.F("ARQUIVO_XML").AsString();
        return true;
    } catch (const std::exception& ex) {
        ui::MessageDlg(ex.what(), ui::TMsgDlgType::mtError, ui::mbOK);
        return false;
    }
}

void TDmQuendor::GravaChaveNFEPedido(const std::string& pChaveNFe, const std::string& pProtocol,
                                     const std::string& pRecibo, const std::string& NumLote,
                                     const std::string& NomeArqXML, const std::string& Status_NFe, int TipoEmiss,
                                     int pIDPedido, rtl::TDateTime Data_Autoriza, rtl::TDateTime Hora_Autoriza) {
    // The authorities answering through the web services of AM give their time one hour behind.
    int h = 0, m = 0, s = 0, ms = 0;
    rtl::DecodeTime(Hora_Autoriza, h, m, s, ms);
    // The fraction of the date is dropped because the time is stored in a column of its own.
    rtl::TDateTime data = std::floor(Data_Autoriza);
    if (sUFWSAux == "AM") {
        // The hour is corrected and, past midnight, the day as well: 23:40 on 2 March becomes
        // 00:40 on 3 March.
        ++h;
        if (h >= 24) {
            h = 0;
            data += 1;
        }
    }
    const rtl::TDateTime hora = rtl::EncodeTime(h, m, s, ms);
    // All the results of a sending go in one update of one order. The delivery date and time are
    // set to the server's clock in the same step, and the receipt prints them as the moment of
    // issue.
    TConsulta c({"update pedido set chave_nfe = :pChave, status_nfe = :pStatus, protocolo_nfe = :pProtocolo,",
                 "recibo_nfe = :pRecibo, nfe_tipoemiss = :pTipoEmiss, num_lote = :pLote, arquivo_xml = :pArquivo,",
                 "data_autoriza = :pDataAut, hora_autoriza = :pHoraAut,",
                 "data_entrega = current_date, hora_entrega = current_time", "where id = :pID"});
    c.P("pChave").SetAsString(pChaveNFe);
    c.P("pStatus").SetAsString(Status_NFe);
    c.P("pProtocolo").SetAsString(pProtocol);
    c.P("pRecibo").SetAsString(pRecibo);
    c.P("pTipoEmiss").SetAsInteger(TipoEmiss);
    c.P("pLote").SetAsString(NumLote);
    c.P("pArquivo").SetAsString(NomeArqXML);
    // A document issued in contingency has no authorisation yet: its date stays empty.
    if (Data_Autoriza == 0 && Hora_Autoriza == 0) {
        // The columns are set to null, not to zero: EmitereGerecialNFCe recognises a document
        // without authorisation by the null date. The test reads the values as received, since
        // after the hour added for AM a zero time would no longer be zero.
        c.P("pDataAut").Clear();
        c.P("pHoraAut").Clear();
    } else {
        c.P("pDataAut").SetAsDateTime(data);
        c.P("pHoraAut").SetAsDateTime(hora);
    }
    c.P("pID").SetAsInteger(pIDPedido);
    c.q.ExecSQL();
}

// Looks for another order that already holds this protocol. Returns the message to show, or an
// empty text when there is no conflict, so that the caller can stop before it writes.
std::string TDmQuendor::ProtocoloDeOutroPedido(const std::string& protocolo, const std::string& chave,
                                               int pIDPedido) {
    // (a contingency copy's placeholder is no protocol)
    const std::string numero = rtl::Trim(protocolo);
    // Only a text made entirely of digits is compared; a blank or one with any other character is
    // not searched for.
    if (numero.empty() || SomenteNumeros(numero) != numero) return {};
    // The order itself is excluded, so storing the same answer twice for one order is no conflict.
    // One row is enough to name the other document.
    TConsulta c({"select first 1 p.id, p.chave_nfe from pedido p", "where p.protocolo_nfe = :pProtocolo",
                 "and p.id <> :pIDPedido"});
    c.P("pProtocolo").SetAsString(numero);
    c.P("pIDPedido").SetAsInteger(pIDPedido);
    c.q.Open();
    if (c.q.IsEmpty()) return {};
    return "A SEFAZ devolveu para a NFCe " + SomenteNumeros(chave) + " o protocolo de autorização " + numero +
           ", que já pertence à NFCe " + SomenteNumeros(c.q.FieldByName("CHAVE_NFE").AsString()) + " (pedido " +
           std::to_string(c.q.FieldByName("ID").AsInteger()) +
           "). Nada foi gravado: consulte a NFCe na SEFAZ antes de enviá-la de novo.";
}

bool TDmQuendor::VerificaNFeContingencia() {
    // Type 1 is normal emission, so this finds any order with a key that was issued in another
    // way. Rows with no type at all do not match, because in SQL a comparison with null is not
    // true.
    TConsulta c({"select first 1 p.id from pedido p", "where p.nfe_tipoemiss <> 1 and p.chave_nfe is not null"});
    c.q.Open();
    return !c.q.IsEmpty();
}

bool TDmQuendor::TestaNotaJaEnviada(int pIDPedido, const std::string& pChaveNFe) {
    // Without a key there is nothing to ask, and the web service is not called.
    if (pChaveNFe.empty()) return false;
    try {
        nfe::TBrioNFe& comp = NFe();
        // This empties the list in which GerarNFe leaves its document, so a document built before
        // this call has to be generated again.
        comp.NotasFiscais().Clear();
        nfe::TNFeConsulta& consulta = comp.WebServices().Consulta();
        consulta.SetNFeChave(SomenteNumeros(pChaveNFe));
        consulta.Executar();
        // No key in the answer's protocol means that the authority does not know the document as
        // authorised, and the order stays as it is.
        if (consulta.protNFe().chNFe.empty()) return false;
        // Checked before anything is written: a protocol that belongs to another order would
        // otherwise be stored under two keys.
        const std::string outro = ProtocoloDeOutroPedido(consulta.protNFe().nProt, pChaveNFe, pIDPedido);
        if (!outro.empty()) {
            ui::MessageDlg(outro, ui::TMsgDlgType::mtError, ui::mbOK);
            return false;
        }
        // The query returns no sending receipt or batch: the protocol also fills the receipt
        // column, and batch and file name stay empty.
        GravaChaveNFEPedido(pChaveNFe, consulta.protNFe().nProt, consulta.protNFe().nProt,
                            "", "", std::to_string(consulta.cStat), sFormas, pIDPedido, rtl::Now(), rtl::Now());
        return true;
    } catch (const std::exception& ex) {
        // False after an error means "not known", which the caller cannot tell from "not sent" by
        // the result alone.
        ui::MessageDlg(std::string("Erro ao tentar consultar a NFCe:\r\n") + ex.what(), ui::TMsgDlgType::mtError,
                       ui::mbOK);
        return false;
    }
}

bool TDmQuendor::Grava_CancelamentoNFCe(const std::string& ChaveNFe, const std::string& Status) {
    // Only an order with status 100, use authorised, is changed, so a repeated call finds no row
    // to update. The key is compared as given, so it must have the same form as in the order.
    TConsulta c({"update pedido set cancelado = 'S', status_nfe = :pStatus",
                 "where chave_nfe = :pChave and status_nfe = '100'"});
    c.P("pStatus").SetAsString(Status);
    c.P("pChave").SetAsString(ChaveNFe);
    c.q.ExecSQL();
    return false;
}

// ---------------------------------------------------------------- receipt as a management report

namespace {
const char* const kPaginaConsultaAM = "http://sistemas.sefaz.am.gov.br/nfceweb/formConsulta.do";
const char* const kPaginaConsultaRS = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx";
const char* const kPaginaConsultaNacional = "http://www.nfe.fazenda.gov.br/portal/consulta.aspx";

// The local date and time of "dhCont" in a document's XML ("2026-03-02T09:30:15-03:00"), 0 without one.
rtl::TDateTime DataContingencia(const std::string& xml) {
    // 8 is the length of the tag and 19 that of the date and time up to the seconds; a shorter
    // text gives 0 before anything is cut.
    const size_t p = xml.find("<dhCont>");
    if (p == std::string::npos || xml.size() < p + 8 + 19) return 0;
    const std::string t = xml.substr(p + 8, 19);
    try {
        // In "2026-03-02T09:30:15" the parts start at 0, 5, 8, 11, 14 and 17. The zone that
        // follows is not read, so the time stays the one written by the till.
        return rtl::EncodeDate(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)), std::stoi(t.substr(8, 2))) +
               rtl::EncodeTime(std::stoi(t.substr(11, 2)), std::stoi(t.substr(14, 2)), std::stoi(t.substr(17, 2)), 0);
    } catch (const std::exception&) {
        // Text that is not a number or a date that does not exist gives 0 too, and the receipt
        // then leaves the moment blank.
        return 0;
    }
}

// A null column gives an empty text, so that the receipt does not print a zero date.
std::string Data(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? std::string() : rtl::FormatDateTime("dd/mm/yyyy", f.AsDateTime());
}
std::string Hora(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? std::string() : rtl::FormatDateTime("hh:nn:ss", f.AsDateTime());
}
}  // namespace

// Prints the receipt from the stored order, not from the component, so it also works for a
// document issued earlier. CdsEmpresa must be loaded, and the key and the authorisation must
// already be in the order for those lines to be filled.
void TDmQuendor::EmitereGerecialNFCe(int pIDPedido, const std::string& /*Path_BMP*/) {
    paf::TFuncoesPAF& paf = *PAFECF;
    // Without the port nothing is loaded or printed, and the method returns without a message.
    if (!paf.AbrePortaSerial()) return;
    // Its 48 characters also serve as the width of the report when the consultation address is
    // broken below.
    const std::string separador(48, '-');
    Dados_Pedido(pIDPedido, 0);
    Dados_PedidoItens(pIDPedido);
    Dados_PedidoFP(pIDPedido, false);
    paf.Abre_RelatorioGerencial(paf.gIndiceNFCe);
    auto linha = [&](const std::string& t) { paf.ImprimeRelatorioGerencial(t); };
    auto valor = [](double v) { return FormataValorDireita(10, 2, v); };

    linha(Txt(CdsEmpresa, "RAZAO_SOCIAL"));
    linha("CNPJ: " + Tr(CdsEmpresa, "CNPJ_CPF") + " - IE: " + Tr(CdsEmpresa, "INSCRICAO_RG"));
    linha(Tr(CdsEmpresa, "ENDERECO") + ", " + Tr(CdsEmpresa, "NUMERO") + " - " + Tr(CdsEmpresa, "BAIRRO"));
    linha(Tr(CdsEmpresa, "CIDADE") + " - " + Txt(CdsEmpresa, "UF"));
    linha(separador);
    linha("        DANFE NFC-e Documento auxiliar          ");
    linha("     da Nota Fiscal de Consumidor Eletrônica    ");
    linha("  Não permite aproveitamento de crédido do ICMS ");
    linha(separador);
    linha("Código  Descrição");
    linha("   Quant.    Und.        Vl.Unit        Vl.Total");
    linha(separador);

    // Counts printed items, not units: one item of 3 units counts as 1.
    int itens = 0;
    for (CdsPedidoItens.First(); !CdsPedidoItens.Eof(); CdsPedidoItens.Next()) {
        // The same test as in GerarNFe, so the receipt lists the items the document carries.
        if (Txt(CdsPedidoItens, "CANCELADO") != "N") continue;
        // With a 13-digit code, 3 characters of separator and 29 of description the line has 45
        // characters and fits in the 48.
        linha(Txt(CdsPedidoItens, "EAN13") + " - " + rtl::Copy(Txt(CdsPedidoItens, "DESCRICAO"), 1, 29));
        // The item row keeps no unit of its own: the product's.
        std::string unidade = Tr(CdsPedidoItens, "UNIDADE");
        if (unidade.empty() && DmProdutos && DmProdutos->Dados_Produto(Int(CdsPedidoItens, "IDPRODUTO")))
            unidade = Tr(DmProdutos->CdsProdutos, "UNIDADE");
        linha("   " + FormataValorDireita(8, 3, Num(CdsPedidoItens, "QUANTIDADE")) + "   " + unidade + "   " + FormataValorDireita(8, 2, Num(CdsPedidoItens, "VALOR")) + "   " +
              FormataValorDireita(8, 2, Num(CdsPedidoItens, "VALOR_TOTAL")));
        ++itens;
    }
    linha(separador);
    linha("QTD. Total de itens: " + std::to_string(itens));
    linha("Valor dos produtos: " + valor(Num(CdsPedidos, "VALOR")));
    linha("Valor Desconto....: " + valor(Num(CdsPedidos, "DESCONTO")));
    linha("Valor Acrescimos..: " + valor(Num(CdsPedidos, "ACRESCIMO")));
    linha("Valor total NFCe..: " + valor(Num(CdsPedidos, "VALOR_TOTAL")));
    linha("");

    linha("FORMA DE PAGAMENTO");
    double troco = 0;
    for (CdsPedidoFP.First(); !CdsPedidoFP.Eof(); CdsPedidoFP.Next()) {
        // Prints the amount handed over, before change: the 50.00 of a sale of 37.50 appears here
        // and the 12.50 on the line of the change, while the document itself carries 37.50.
        linha(Txt(CdsPedidoFP, "DESCRICAO") + " - " + valor(Num(CdsPedidoFP, "VALOR")));
        troco += Num(CdsPedidoFP, "TROCO");
    }
    // Unlike GerarNFe, the loop above adds the change of all payment lines, whatever their type.
    if (troco > 0) linha("Valor do troco..: " + valor(troco));
    linha(separador);

    linha("Tributos totais incidentes: " + valor(Num(CdsPedidos, "VALOR_CARGA_TRIB")));
    linha("Lei federal 12.741/2012");
    linha(separador);
    linha("MD-5:" + paf.gMD5);
    linha(separador);
    // 1 is the test environment, which GerarNFe turns into taHomologacao; such a receipt has to
    // say that it has no fiscal value.
    if (sAmbiente == 1) {
        linha("Emitida em ambiente de homologação.");
        linha("Sem valor fiscal.");
        linha(separador);
    }
    linha("Número: " + Txt(CdsPedidos, "NUMERO_DOC") + " - Série: 001");
    // These columns are rewritten by GravaChaveNFEPedido, so the receipt shows the moment when the
    // result was stored.
    linha("Emissão: " + Data(CdsPedidos, "DATA_ENTREGA") + " " + Hora(CdsPedidos, "HORA_ENTREGA"));
    linha(separador);

    linha("Consulte pela chave de acesso em:");
    // The settings may not be loaded; the state is then empty and the national page is printed.
    const std::string ufAux = CdsConfig.Active() && !CdsConfig.IsEmpty() ? rtl::Trim(Txt(CdsConfig, "NFE_WS_UF_AUX")) : std::string();
    // An address wider than the report goes on as many lines as it needs, broken after a "/".
    std::string pagina = ufAux == "AM" ? kPaginaConsultaAM : ufAux == "RS" ? kPaginaConsultaRS : kPaginaConsultaNacional;
    while (pagina.size() > separador.size()) {
        // The search starts at the last column, so the slash found still fits on the line. The
        // page for AM has 55 characters with its last usable slash at index 39: 40 are printed and
        // the other 15 follow on the next line.
        size_t corte = pagina.rfind('/', separador.size() - 1);
        corte = corte == std::string::npos || corte < 8 ? separador.size() : corte + 1;
        linha(pagina.substr(0, corte));
        pagina.erase(0, corte);
    }
    linha(pagina);
    linha("");
    linha("CHAVE DE ACESSO");
    linha(Txt(CdsPedidos, "CHAVE_NFE"));
    linha(separador);

    linha("CONSUMIDOR");
    // Tested on the digits alone, so a number field holding only its punctuation counts as an
    // unidentified consumer.
    if (!SomenteNumeros(Txt(CdsPedidos, "CNPJCPF")).empty()) {
        linha("CPF/CNPJ: " + Txt(CdsPedidos, "CNPJCPF"));
        linha(Txt(CdsPedidos, "CLIENTE"));
        linha(Txt(CdsPedidos, "END_ENTREGA") + ", " + Txt(CdsPedidos, "NUM_END_ENTREGA") + " - " +
              Txt(CdsPedidos, "BAIRRO_END_ENTREGA"));
        linha(Txt(CdsPedidos, "CID_END_ENTREGA") + " - " + Txt(CdsPedidos, "UF_END_ENTREGA") + " - " + "CEP:" +
              Txt(CdsPedidos, "CEP_END_ENTREGA"));
    } else {
        linha("CONSUMIDOR NÃO IDENTIFICADO");
    }
    linha(separador);

    linha("Protoculo de autorização");
    std::string quando = Data(CdsPedidos, "DATA_AUTORIZA") + " " + Hora(CdsPedidos, "HORA_AUTORIZA");
    if (CdsPedidos.FieldByName("DATA_AUTORIZA").IsNull()) {
        // Not authorised yet (contingency): the moment the document entered contingency.
        std::string xml;
        // The time comes from the stored XML, as the order has no column filled with it. If the
        // text is not found or has no "dhCont", the protocol is printed without a date.
        const rtl::TDateTime cont = LocalizaXMLBanco(xml, Txt(CdsPedidos, "CHAVE_NFE")) ? DataContingencia(xml) : 0;
        quando = cont == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", cont);
    }
    linha(Txt(CdsPedidos, "PROTOCOLO_NFE") + " " + quando);
    linha(separador);
    // The report is closed before the port, as the command to close it still has to reach the
    // printer.
    paf.FechaRelatorioGerencial(0);
    paf.FechaPortaSerial();
}
