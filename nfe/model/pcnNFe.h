/*
 * Stores a fiscal document in memory between the code that fills it and the code that uses it.
 * TNFe is the root: its groups and lists live inside it and are reached through it, so they last
 * as long as it does. Amounts and totals are stored as given and nothing here recalculates or
 * cross-checks them. Since groups are held by value they exist even when the document lacks them,
 * and users must judge their presence from the content. Copying a whole document goes through
 * TNFe::Assign.
 */
#pragma once
// One NF-e or NFC-e as a tree of plain groups, one member per layout field,
// named as its tag. Groups are held by value and copy deeply.
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnConversaoProduto.h"
#include "dfe/pcnConversaoTributos.h"
#include "dfe/pcnSignature.h"
#include "nfe/model/NFeCollection.h"
#include "nfe/model/pcnProcNFe.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

using rtl::Currency;
using rtl::TDateTime;

// ---- Header, identification, references ----

class TInfNFe {
public:
    std::string ID;
    // 2.0 whenever the stored value is 0 or negative.
    double Versao() const { return FVersao <= 0 ? 2.0 : FVersao; }
    // Accepts any value, including 0 or a negative one, which the getter then reports as 2.0.
    void SetVersao(double valor) { FVersao = valor; }
    // versao="3.10"
    std::string VersaoStr() const;

private:
    // 0 means that no version was set.
    double FVersao = 0;
};

class TinfNFeSupl {
public:
    std::string qrCode;
    std::string urlChave;  // 4.00: the state's consultation page
};

// Reference to a paper invoice by its identifying fields instead of by an access key.
class TRefNF {
public:
    int cUF = 0;
    std::string AAMM;
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
};

// Differs from TRefNF in more than extra fields: the issuer may be a CPF, there is an IE, and
// modelo is text rather than a number.
class TRefNFP {
public:
    int cUF = 0;
    std::string AAMM;
    std::string CNPJCPF;
    std::string IE;
    std::string modelo;
    int serie = 0;
    int nNF = 0;
};

class TRefECF {
public:
    dfe::TpcnECFModRef modelo = dfe::ECFModRefVazio;
    std::string nECF;
    std::string nCOO;
};

// One referenced document. The alternatives sit side by side and no field tells which one is in
// use, so the reader has to look for the one that is filled.
class TNFrefCollectionItem {
public:
    std::string refNFe;
    std::string refCTe;
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
};
using TNFrefCollection = TNFeCollection<TNFrefCollectionItem>;

// The UTC offset read with a date-time ("-03:00"), kept while the date-time is the one read.
struct TFusoLido {
    // Must be set together with Fuso, as the offset is tied to exactly this moment.
    TDateTime DataHora = 0;
    std::string Fuso;
    // Compares without tolerance. If "-03:00" was read with 42000.5, Para(42000.5) returns
    // "-03:00" and Para(42001.5) returns an empty text, so an offset never sticks to a date-time
    // changed later. Callers must handle the empty result.
    std::string Para(TDateTime dataHora) const { return dataHora == DataHora ? Fuso : std::string(); }
};

class TIde {
public:
    int cUF = 0;
    int cNF = 0;
    std::string natOp;
    dfe::TpcnIndicadorPagamento indPag = dfe::ipVista;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    // 0 is the unset state of the date and time fields in this model.
    TDateTime dEmi = 0;
    TDateTime dSaiEnt = 0;
    // The time of exit has a field apart from the date in dSaiEnt, so a change of one does not
    // move the other.
    TDateTime hSaiEnt = 0;
    dfe::TpcnTipoNFe tpNF = dfe::tnEntrada;
    dfe::TpcnDestinoOperacao idDest = dfe::doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    dfe::TpcnTipoImpressao tpImp = dfe::tiSemGeracao;
    dfe::TpcnTipoEmissao tpEmis = dfe::teNormal;
    int cDV = 0;
    // A new document starts in the production environment; a test document has to set this
    // explicitly.
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    dfe::TpcnFinalidadeNFe finNFe = dfe::fnNormal;
    dfe::TpcnConsumidorFinal indFinal = dfe::cfNao;
    dfe::TpcnPresencaComprador indPres = dfe::pcNao;
    dfe::TpcnProcessoEmissao procEmi = dfe::peAplicativoContribuinte;
    std::string verProc;
    TDateTime dhCont = 0;
    std::string xJust;
    // Offsets of dhEmi, dhSaiEnt and dhCont as read, written back unchanged.
    TFusoLido fusoEmi, fusoSaiEnt, fusoCont;
};

// ---- Parties ----

class TEndereco {
public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    // Being a number, it loses leading zeros: 01310100 is held as 1310100 and needs padding to
    // eight digits when shown as text.
    int CEP = 0;
    // Starts at 0 in a standalone address. The TNFe constructor is what presets Brazil for the
    // issuer and the recipient.
    int cPais = 0;
    std::string xPais;
    std::string fone;
};
// Adds nothing to TEndereco but is a type of its own, so an issuer address cannot be assigned
// directly to a recipient address; shared code can take the base.
class TenderEmit : public TEndereco {};
class TenderDest : public TEndereco {};

// The CNPJ or CPF of the issuer shares one text field, so which of them it is can be told only
// from the content.
class TEmit {
public:
    std::string CNPJCPF;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IEST;
    std::string IM;
    std::string CNAE;
    dfe::TpcnCRT CRT = dfe::crtRegimeNormal;
};

class TAvulsa {
public:
    std::string CNPJ;
    std::string xOrgao;
    std::string matr;
    std::string xAgente;
    std::string fone;
    std::string UF;
    std::string nDAR;
    TDateTime dEmi = 0;
    Currency vDAR;
    std::string repEmi;
    TDateTime dPag = 0;
};

class TDest {
public:
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string xNome;
    TenderDest EnderDest;
    // Starts as a taxpayer of ICMS, so any other kind of recipient must be set explicitly, even
    // when IE is empty.
    dfe::TpcnindIEDest indIEDest = dfe::inContribuinte;
    std::string IE;
    std::string ISUF;
    std::string IM;
    std::string Email;
};

// Pickup or delivery place. It is not a TEndereco: it carries its own CNPJ or CPF and has no
// postal code, country or phone.
class TLocal {
public:
    std::string CNPJCPF;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
};
class TRetirada : public TLocal {};
class TEntrega : public TLocal {};

class TautXMLCollectionItem {
public:
    std::string CNPJCPF;
};
using TautXMLCollection = TNFeCollection<TautXMLCollectionItem>;

// ---- Items: product ----

class TNVECollectionItem {
public:
    std::string NVE;
};
using TNVECollection = TNFeCollection<TNVECollectionItem>;

class TAdiCollectionItem {
public:
    int nAdicao = 0;
    int nSeqAdi = 0;
    std::string cFabricante;
    Currency vDescDI;
    std::string nDraw;
};
using TAdiCollection = TNFeCollection<TAdiCollectionItem>;

// An import declaration with its additions. It owns the adi list, so copying a declaration copies
// its additions as well.
class TDICollectionItem {
public:
    std::string nDi;
    TDateTime dDi = 0;
    std::string xLocDesemb;
    std::string UFDesemb;
    TDateTime dDesemb = 0;
    // A real transport route is the default, so its value alone does not show that a route was
    // given.
    dfe::TpcnTipoViaTransp tpViaTransp = dfe::tvMaritima;
    Currency vAFRMM;
    dfe::TpcnTipoIntermedio tpIntermedio = dfe::tiContaPropria;
    std::string CNPJ;
    std::string UFTerceiro;
    std::string cExportador;
    TAdiCollection adi;
};
using TDICollection = TNFeCollection<TDICollectionItem>;

class TdetExportCollectionItem {
public:
    std::string nDraw;
    std::string nRE;
    std::string chNFe;
    Currency qExport;
};
using TdetExportCollection = TNFeCollection<TdetExportCollectionItem>;

// Batch tracing of a product; an item may list several batches, each with its own quantity and
// dates.
class TrastroCollectionItem {
public:
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
};
using TrastroCollection = TNFeCollection<TrastroCollectionItem>;

// Repeats the batch fields of TrastroCollectionItem for medicines. The two lists are independent,
// so a batch changed in one is not changed in the other.
class TmedCollectionItem {
public:
    std::string cProdANVISA;
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    Currency vPMC;
};
using TmedCollection = TNFeCollection<TmedCollectionItem>;

class TarmaCollectionItem {
public:
    dfe::TpcnTipoArma tpArma = dfe::taUsoPermitido;
    std::string nSerie;
    std::string nCano;
    std::string descr;
};
using TarmaCollection = TNFeCollection<TarmaCollectionItem>;

// Measures such as pot, pesoL and pesoB are text here, unlike the weights of TVolCollectionItem,
// so they must be converted before any arithmetic.
class TveicProd {
public:
    dfe::TpcnTipoOperacao tpOP = dfe::toVendaConcessionaria;
    std::string chassi;
    std::string cCor;
    std::string xCor;
    std::string pot;
    std::string Cilin;
    std::string pesoL;
    std::string pesoB;
    std::string nSerie;
    // Text, but CombDescricao interprets it as a number from 1 to 18.
    std::string tpComb;
    // Printable text of the fuel code; the code itself when it is not in the table.
    std::string CombDescricao() const;
    std::string nMotor;
    std::string CMT;
    std::string dist;
    int anoMod = 0;
    int anoFab = 0;
    std::string tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    std::string VIN;
    dfe::TpcnCondicaoVeiculo condVeic = dfe::cvAcabado;
    std::string cMod;
    std::string cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;
};

class TCIDE {
public:
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
};

class TICMSComb {
public:
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
};

class TICMSInter {
public:
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
};

class TICMSCons {
public:
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    std::string UFcons;
};

class Tencerrante {
public:
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni;
    Currency vEncFin;
};

// Fuel data of a product, with its tax amounts in nested groups that are separate from the item's
// TImposto.
class TComb {
public:
    int cProdANP = 0;
    Currency pMixGN;
    std::string descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    std::string CODIF;
    Currency qTemp;
    // Not linked to the UFcons inside ICMSCons: setting one leaves the other unchanged.
    std::string UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
};

class TProd {
public:
    std::string cProd;
    // The item number is stored, not derived from the position in Det, whose indexes start at 0.
    // Inserting or deleting items therefore does not renumber the others.
    int nItem = 0;
    std::string cEAN;
    std::string xProd;
    std::string NCM;
    TNVECollection NVE;
    std::string EXTIPI;
    std::string CFOP;
    std::string uCom;
    Currency qCom;
    // The unit prices are double while the quantities and totals are Currency, so code that
    // multiplies them has to decide how the result is rounded.
    double vUnCom = 0;
    Currency vProd;
    std::string cEANTrib;
    std::string uTrib;
    Currency qTrib;
    double vUnTrib = 0;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    // A new item counts towards the document total unless this is changed.
    dfe::TpcnIndicadorTotal IndTot = dfe::itSomaTotalNFe;
    TDICollection DI;
    std::string xPed;
    std::string nItemPed;
    TdetExportCollection detExport;
    TrastroCollection rastro;
    // Always present, as is comb, so a product that is no vehicle has one with default content.
    // For med and arma an empty list gives the answer directly.
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    std::string nRECOPI;
    std::string nFCI;
    std::string CEST;
};

// ---- Items: taxes ----

class TICMS {
public:
    // One flat set of fields serves the different tax situations; which of them matter depends on
    // CST or CSOSN.
    dfe::TpcnOrigemMercadoria orig = dfe::oeNacional;
    // Starts at the valid code cst00, so it cannot show that nothing was set. CSOSN can, because
    // it starts at csosnVazio.
    dfe::TpcnCSTIcms CST = dfe::cst00;
    dfe::TpcnCSOSNIcms CSOSN = dfe::csosnVazio;
    dfe::TpcnDeterminacaoBaseIcms modBC = dfe::dbiMargemValorAgregado;
    Currency pRedBC;
    Currency vBC;
    Currency pICMS;
    Currency vICMS;
    dfe::TpcnDeterminacaoBaseIcmsST modBCST = dfe::dbisPrecoTabelado;
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    std::string UFST;
    Currency pBCOp;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    // The default is an actual reason, so it does not by itself mean that the tax was waived.
    dfe::TpcnMotivoDesoneracaoICMS motDesICMS = dfe::mdiTaxi;
    Currency pCredSN;
    Currency vCredICMSSN;
    Currency vBCSTDest;
    Currency vICMSSTDest;
    Currency vICMSDeson;
    Currency vICMSOp;
    Currency pDif;
    Currency vICMSDif;
    Currency vBCFCP;
    Currency pFCP;
    Currency vFCP;
    Currency vBCFCPST;
    Currency pFCPST;
    Currency vFCPST;
    Currency vBCFCPSTRet;
    Currency pFCPSTRet;
    Currency vFCPSTRet;
    Currency pST;
};

class TICMSUFDest {
public:
    Currency vBCUFDest;
    Currency vBCFCPUFDest;
    Currency pFCPUFDest;
    Currency pICMSUFDest;
    Currency pICMSInter;
    Currency pICMSInterPart;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
};

class TIPI {
public:
    std::string clEnq;
    std::string CNPJProd;
    std::string cSelo;
    int qSelo = 0;
    std::string cEnq;
    dfe::TpcnCstIpi CST = dfe::ipi00;
    // The tax can rest on a value and a percentage or on units and an amount per unit: 100.00 at 5
    // percent and 10 units at 0.50 both make a vIPI of 5.00. The result is stored, not computed
    // here.
    Currency vBC;
    Currency qUnid;
    Currency vUnid;
    Currency pIPI;
    Currency vIPI;
};

class TII {
public:
    // Spelled vBc here and in TPISST but vBC in the other tax groups. The names are
    // case-sensitive, so code written generically for several taxes will not compile against both.
    Currency vBc;
    Currency vDespAdu;
    Currency vII;
    Currency vIOF;
};

class TPIS {
public:
    dfe::TpcnCstPis CST = dfe::pis01;
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
};

// A group apart from TPIS, with slightly different member names (vBc and pPis), so one cannot
// stand in for the other in shared code.
class TPISST {
public:
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
};

class TCOFINS {
public:
    dfe::TpcnCstCofins CST = dfe::cof01;
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    // Kept beside qBCProd as a separate value; neither is derived from the other, and TCOFINSST
    // has only qBCProd.
    Currency vBCProd;
    Currency vAliqProd;
    Currency qBCProd;
};

class TCOFINSST {
public:
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
};

class TISSQN {
public:
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    dfe::TpcnISSQNcSitTrib cSitTrib = dfe::ISSQNcSitTribVazio;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    // Starts as "yes", so an item whose ISS is not withheld must say so explicitly, whatever
    // vISSRet holds.
    dfe::TpcnindISSRet indISSRet = dfe::iirSim;
    Currency vISSRet;
    dfe::TpcnindISS indISS = dfe::iiExigivel;
    std::string cServico;
    int cMun = 0;
    int cPais = 0;
    std::string nProcesso;
    // Also starts as "yes" and has to be changed when there is no incentive.
    dfe::TpcnindIncentivo indIncentivo = dfe::iiSim;
};

// Holds the tax groups together, including ICMS and ISSQN, although an item is normally subject to
// one of these two. Nothing here marks the one that applies.
class TImposto {
public:
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
};

// One line of the document. The list allocates each item separately, so a reference to it survives
// later additions but not its deletion, a Clear or an Assign to the list.
class TDetCollectionItem {
public:
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;
    Currency vIPIDevol;
    std::string infAdProd;
};
using TDetCollection = TNFeCollection<TDetCollectionItem>;

// ---- Totals ----

class TICMSTot {
public:
    // These totals are independent of Det: after items change they keep their old values until
    // someone sets them again.
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    Currency vFCP;
    Currency vBCST;
    Currency vST;
    Currency vFCPST;
    Currency vFCPSTRet;
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vIPIDevol;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    Currency vNF;
    Currency vTotTrib;
};

// Totals of the services. vBC, vPIS, vCOFINS and the discount fields are distinct from those of
// similar name in TICMSTot and must be filled separately.
class TISSQNtot {
public:
    Currency vServ;
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    TDateTime dCompet = 0;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    // The default is a real tax regime, so it should not be read as "not informed".
    dfe::TpcnRegTribISSQN cRegTrib = dfe::RTISSMicroempresaMunicipal;
};

class TretTrib {
public:
    Currency vRetPIS;
    Currency vRetCOFINS;
    Currency vRetCSLL;
    Currency vBCIRRF;
    Currency vIRRF;
    Currency vBCRetPrev;
    Currency vRetPrev;
};

class TTotal {
public:
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
};

// ---- Transport ----

class TTransporta {
public:
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    std::string xEnder;
    std::string xMun;
    std::string UF;
};

// Withholding on the transport service; its vServ is unrelated to the vServ of TISSQNtot.
class TretTransp {
public:
    Currency vServ;
    Currency vBCRet;
    Currency pICMSRet;
    Currency vICMSRet;
    std::string CFOP;
    int cMunFG = 0;
};

class TveicTransp {
public:
    std::string placa;
    std::string UF;
    std::string RNTC;
};

// A trailer has the same data as the towing vehicle but its own type, so code for TveicTransp also
// accepts a trailer.
class TreboqueCollectionItem : public TveicTransp {};
using TreboqueCollection = TNFeCollection<TreboqueCollectionItem>;

class TLacresCollectionItem {
public:
    std::string nLacre;
};
using TLacresCollection = TNFeCollection<TLacresCollectionItem>;

class TVolCollectionItem {
public:
    int qVol = 0;
    std::string esp;
    std::string marca;
    std::string nVol;
    Currency pesoL;
    Currency pesoB;
    // Seals belong to their volume and are copied and deleted with it.
    TLacresCollection Lacres;
};
using TVolCollection = TNFeCollection<TVolCollectionItem>;

class TTransp {
public:
    // Freight starts on the issuer's account; a document without freight must change it.
    dfe::TpcnModalidadeFrete modFrete = dfe::mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    // Wagon and barge are plain texts beside the road vehicle and trailers, and nothing here makes
    // them exclude one another.
    std::string vagao;
    std::string balsa;
};

// ---- Billing and payment ----

class TFat {
public:
    std::string nFat;
    Currency vOrig;
    Currency vDesc;
    Currency vLiq;
};

class TDupCollectionItem {
public:
    std::string nDup;
    TDateTime dVenc = 0;
    Currency vDup;
};
using TDupCollection = TNFeCollection<TDupCollectionItem>;

// The invoice and its instalments are independent: no code here checks that the vDup values add up
// to vLiq.
class TCobr {
public:
    TFat Fat;
    TDupCollection Dup;
};

// One means of payment; a sale paid in several ways has one item for each.
class TpagCollectionItem {
public:
    dfe::TpcnFormaPagamento tPag = dfe::fpDinheiro;
    Currency vPag;
    dfe::TtpIntegra tpIntegra = dfe::tiNaoInformado;
    std::string CNPJ;
    // Starts at a real card brand even for cash, so it has meaning only when tPag is a card
    // payment. tpIntegra does have a "not informed" default.
    dfe::TpcnBandeiraCartao tBand = dfe::bcVisa;
    std::string cAut;
    // Change is kept on the payment item, so the document's change has to be gathered from the
    // list.
    Currency vTroco;
};
using TpagCollection = TNFeCollection<TpagCollectionItem>;

// ---- Additional groups ----

class TobsCollectionItem {
public:
    std::string xCampo;
    std::string xTexto;
};
// The empty subclasses make the lists of taxpayer and tax authority notes different types, so one
// list cannot be assigned to the other by mistake.
class TobsContCollectionItem : public TobsCollectionItem {};
class TobsFiscoCollectionItem : public TobsCollectionItem {};
using TobsContCollection = TNFeCollection<TobsContCollectionItem>;
using TobsFiscoCollection = TNFeCollection<TobsFiscoCollectionItem>;

class TprocRefCollectionItem {
public:
    std::string nProc;
    dfe::TpcnIndicadorProcesso indProc = dfe::ipSEFAZ;
};
using TprocRefCollection = TNFeCollection<TprocRefCollectionItem>;

class TInfAdic {
public:
    std::string infAdFisco;
    std::string infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

class TExporta {
public:
    std::string UFembarq;
    std::string xLocEmbarq;
    std::string UFSaidaPais;
    std::string xLocExporta;
    std::string xLocDespacho;
};

class TCompra {
public:
    std::string xNEmp;
    std::string xPed;
    std::string xCont;
};

class TForDiaCollectionItem {
public:
    // The list does not prevent two entries for the same day or keep the days in order.
    int dia = 0;
    Currency qtde;
};
using TForDiaCollection = TNFeCollection<TForDiaCollectionItem>;

class TDeducCollectionItem {
public:
    std::string xDed;
    Currency vDed;
};
using TDeducCollection = TNFeCollection<TDeducCollectionItem>;

class TCana {
public:
    std::string safra;
    std::string ref;
    TForDiaCollection fordia;
    // These totals are double although the daily qtde is Currency, and they are not summed from
    // fordia.
    double qTotMes = 0;
    double qTotAnt = 0;
    double qTotGer = 0;
    TDeducCollection deduc;
    Currency vFor;
    Currency vTotDed;
    Currency vLiqFor;
};

// ---- The document ----

class TNFe {
public:
    // Presets the country of issuer and recipient; the other starting values come from the member
    // initialisers in this header.
    TNFe();
    ~TNFe();
    // Copying by construction or assignment is ruled out, so a document is passed by reference and
    // duplicated through Assign.
    TNFe(const TNFe&) = delete;
    TNFe& operator=(const TNFe&) = delete;
    // A deep copy of every group, the signature values and the protocol included.
    void Assign(const TNFe& source);

    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfNFeSupl infNFeSupl;
    // Unlike the plain groups, signature and procNFe are copied by Assign through their own Assign
    // methods.
    dfe::TSignature signature;
    TProcNFe procNFe;
};

}  // namespace nfe
