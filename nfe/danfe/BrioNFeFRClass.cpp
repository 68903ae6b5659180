/*
 * Turns an NF-e or NFC-e, its events or a number voiding into named in-memory tables that a report
 * prints from. CarregaDadosNFe runs the loaders for a document; each empties its table and writes
 * formatted rows, so a second load replaces the first. Order matters: the product loader takes its
 * number formats from Parametros, and the recipient loader takes the document model from
 * Identificacao. NFe, Evento or Inutilizacao must be set before the matching load, as the loaders
 * dereference them; CarregaParametros also works without an NFe. During printing,
 * frxReportBeforePrint reads the tables back to show or hide report objects and to draw the QR
 * code.
 */
#include "nfe/danfe/BrioNFeFRClass.h"

#include <QFile>
#include <QImage>
#include <QString>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/messages/pcnRetInutNFe.h"
#include "nfe/model/pcnNFe.h"
#include "platform/db/DBClient.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;
using db::TClientDataSet;
using db::TFieldType;

namespace {

// Line break inside the text fields. The address, consumer and product texts are joined with this
// single character, whereas OBS in InformacoesAdicionais uses CR LF pairs.
const char* const kCR = "\r";
// Two decimals are forced, so zero is printed as a figure and not as a blank. Valor applies this
// mask to the amounts that are stored as text.
const char* const kMascaraValor = "###,###,##0.00";
const char* const kSistemaPadrao = "Brio - www.projetobrio.com.br";
const char* const kPortalNacional = "www.nfe.fazenda.gov.br";
// CarregaInformacoesAdicionais prints this for emission types other than normal and DPEC; the
// latter has a text of its own.
const char* const kTextoContingencia = "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS";

// A field definition: String(n) with a size, Float, Integer, DateTime, Blob.
struct TDef {
    const char* nome;
    TFieldType tipo;
    // Width of a string field. The numeric and date entries in the tables below pass 0, because
    // their type fixes the size.
    int tamanho;
};
constexpr TFieldType S = TFieldType::ftString, F = TFieldType::ftFloat, I = TFieldType::ftInteger,
                     D = TFieldType::ftDateTime, B = TFieldType::ftBlob;

// Numbers such as the series and the model are kept as text here. DEmi is 19 wide because an NFC-e
// stores date and time, as in "dd/mm/yyyy hh:nn:ss", which takes 10 + 1 + 8 characters.
const std::vector<TDef> kIdentificacao = {
    {"Id", S, 44},      {"Chave", S, 60},         {"cUF", S, 2},      {"cNF", S, 9},       {"NatOp", S, 60},
    {"IndPag", S, 1},   {"Mod_", S, 2},           {"Serie", S, 3},    {"NNF", S, 11},      {"DEmi", S, 19},
    {"DSaiEnt", S, 10}, {"TpNF", S, 1},           {"CMunFG", S, 7},   {"TpImp", S, 1},     {"TpEmis", S, 1},
    {"CDV", S, 1},      {"TpAmb", S, 1},          {"FinNFe", S, 1},   {"ProcEmi", S, 1},   {"VerProc", S, 6},
    {"HoraSaida", S, 10}, {"MensagemFiscal", S, 200}, {"URL", S, 1000}};
// Widths count the mask signs: a CNPJ is 14 digits plus 4 signs, hence 18, and a CEP is 8 digits
// plus the hyphen, hence 9. A wider mask needs a wider field here.
const std::vector<TDef> kEmitente = {
    {"CNPJ", S, 18}, {"XNome", S, 60}, {"XFant", S, 60},   {"XLgr", S, 60}, {"Nro", S, 60},  {"XCpl", S, 60},
    {"XBairro", S, 60}, {"CMun", S, 7}, {"XMun", S, 60},   {"UF", S, 2},    {"CEP", S, 9},   {"CPais", S, 4},
    {"XPais", S, 60}, {"Fone", S, 15},  {"IE", S, 14},     {"IM", S, 15},   {"IEST", S, 15}, {"CRT", S, 1},
    {"DESCR_CST", S, 30}, {"DADOS_ENDERECO", S, 1000}};
const std::vector<TDef> kDestinatario = {
    {"CNPJCPF", S, 18}, {"XNome", S, 60}, {"XLgr", S, 60}, {"Nro", S, 60},   {"XCpl", S, 60},
    {"XBairro", S, 60}, {"CMun", S, 7},   {"XMun", S, 60}, {"UF", S, 2},     {"CEP", S, 9},
    {"CPais", S, 4},    {"XPais", S, 60}, {"Fone", S, 15}, {"IE", S, 18},    {"Consumidor", S, 150}};
// Amounts such as VProd and vICMS are strings already formatted by Valor, so a report can print
// them but not add them up. QCom, VUnCom, QTrib and vUnTrib stay as numbers; Quantidade and
// ValorUnitario hold the text version, in the unit chosen by ImprimirUnQtVlComercial.
const std::vector<TDef> kDadosProdutos = {
    {"CProd", S, 60},    {"cEAN", S, 60},      {"XProd", S, 120},     {"infAdProd", S, 1000}, {"NCM", S, 9},
    {"EXTIPI", S, 8},    {"genero", S, 8},     {"CFOP", S, 4},        {"UCom", S, 6},         {"QCom", F, 0},
    {"VUnCom", F, 0},    {"VProd", S, 18},     {"cEANTrib", S, 60},   {"UTrib", S, 6},        {"QTrib", F, 0},
    {"vUnTrib", F, 0},   {"vFrete", S, 18},    {"vOutro", S, 18},     {"vSeg", S, 18},        {"vDesc", S, 18},
    {"ORIGEM", S, 1},    {"CST", S, 3},        {"vBC", S, 18},        {"pICMS", S, 18},       {"vICMS", S, 18},
    {"vIPI", S, 18},     {"pIPI", S, 18},      {"VTotTrib", S, 18},   {"ChaveNFe", S, 50},    {"vISSQN", S, 18},
    {"vBcISSQN", S, 18}, {"vBcST", S, 18},     {"vICMSST", S, 18},    {"nLote", S, 20},       {"qLote", F, 0},
    {"dFab", D, 0},      {"dVal", D, 0},       {"DescricaoProduto", S, 2000}, {"Unidade", S, 6},
    {"Quantidade", S, 18}, {"ValorUnitario", S, 18}, {"Valorliquido", S, 18}, {"ValorAcrescimos", S, 18}};
// Mensagem0 is wider than 60 characters: the homologation message of a cancelled contingency
// document alone is longer, and a cut message would hide that the document is cancelled.
const std::vector<TDef> kParametros = {
    {"poscanhoto", S, 1},          {"ResumoCanhoto", S, 200},     {"Mensagem0", S, 200},
    {"Imagem", S, 256},            {"Sistema", S, 150},           {"Usuario", S, 60},
    {"Fax", S, 60},                {"Site", S, 60},               {"Email", S, 60},
    {"Desconto", S, 60},           {"TotalLiquido", S, 60},       {"ChaveAcesso_Descricao", S, 90},
    {"Contingencia_ID", S, 36},    {"Contingencia_Descricao", S, 60}, {"Contingencia_Valor", S, 60},
    {"LinhasPorPagina", I, 0},     {"LogoExpandido", S, 1},       {"DESCR_CST", S, 30},
    {"ConsultaAutenticidade", S, 300}, {"sDisplayFormat", S, 25}, {"iFormato", I, 0},
    {"Casas_qCom", I, 0},          {"Casas_vUnCom", I, 0},        {"Mask_qCom", S, 30},
    {"Mask_vUnCom", S, 30},        {"LogoCarregado", B, 0},       {"QrCodeCarregado", B, 1000},
    {"DescricaoViaEstabelec", S, 30}, {"QtdeItens", I, 0},        {"ExpandirDadosAdicionaisAuto", S, 1},
    {"ImprimeDescAcrescItem", I, 0}};
// ChaveNFe repeats the document's ID on each row, as DadosProdutos does, so a row can be tied to
// its document.
const std::vector<TDef> kDuplicatas = {{"NDup", S, 60}, {"DVenc", S, 10}, {"VDup", F, 0}, {"ChaveNFe", S, 50}};
// Unlike the item amounts, the totals are stored as raw numbers, and frxReportBeforePrint relies
// on this when it compares VTotTrib with zero.
const std::vector<TDef> kCalculoImposto = {
    {"VBC", F, 0},     {"VICMS", F, 0},   {"VBCST", F, 0},   {"VST", F, 0},      {"VProd", F, 0},
    {"VFrete", F, 0},  {"VSeg", F, 0},    {"VDesc", F, 0},   {"VII", F, 0},      {"VIPI", F, 0},
    {"VPIS", F, 0},    {"VCOFINS", F, 0}, {"VOutro", F, 0},  {"VNF", F, 0},      {"VTotTrib", F, 0},
    {"VTribPerc", F, 0}, {"VTribFonte", S, 100}, {"vTotPago", F, 0}, {"vTroco", F, 0}, {"ValorApagar", F, 0}};
const std::vector<TDef> kTransportador = {{"ModFrete", S, 14}, {"CNPJCPF", S, 18}, {"XNome", S, 60}, {"IE", S, 14},
                                          {"XEnder", S, 60},   {"XMun", S, 60},    {"UF", S, 2}};
const std::vector<TDef> kVeiculo = {{"PLACA", S, 8}, {"UF", S, 2}, {"RNTC", S, 20}};
const std::vector<TDef> kVolumes = {{"QVol", F, 0},  {"Esp", S, 60},   {"Marca", S, 60},
                                    {"NVol", S, 60}, {"PesoL", F, 0},  {"PesoB", F, 0}};
const std::vector<TDef> kISSQN = {{"vSERV", F, 0}, {"vBC", F, 0}, {"vISS", F, 0}};
const std::vector<TDef> kFatura = {{"iForma", I, 0}, {"Pagamento", S, 20}, {"nFat", S, 60},
                                   {"vOrig", F, 0},  {"vDesc", F, 0},      {"vLiq", F, 0}};
// Shared by LocalRetirada and LocalEntrega, so a change here alters both tables; CarregaLocal
// fills either one.
const std::vector<TDef> kLocal = {{"CNPJ", S, 18},    {"XLgr", S, 60}, {"Nro", S, 60}, {"XCpl", S, 60},
                                  {"XBairro", S, 60}, {"CMun", S, 7},  {"XMun", S, 60}, {"UF", S, 2}};
const std::vector<TDef> kInformacoesAdicionais = {{"OBS", S, 6900}, {"LinhasOBS", I, 0}};
const std::vector<TDef> kPagamento = {{"tPag", S, 50}, {"vPag", F, 0}, {"CNPJ", S, 50}, {"tBand", S, 50},
                                      {"cAut", S, 20}};
// Applied by CarregaDadosEventos at load time. The justification, the conditions of use and the
// correction are blobs because their text can be long.
const std::vector<TDef> kEventos = {
    {"DescricaoTipoEvento", S, 150}, {"Modelo", S, 2},      {"Serie", S, 3},      {"Numero", S, 9},
    {"MesAno", S, 5},                {"Barras", S, 44},     {"ChaveAcesso", S, 60}, {"cOrgao", I, 0},
    {"tpAmb", S, 100},               {"dhEvento", D, 0},    {"TipoEvento", S, 6}, {"DescEvento", S, 100},
    {"nSeqEvento", I, 0},            {"versaoEvento", S, 10}, {"cStat", I, 0},    {"xMotivo", S, 100},
    {"nProt", S, 20},                {"dhRegEvento", D, 0}, {"xJust", B, 0},      {"xCondUso", B, 0},
    {"xCorrecao", B, 0}};
// Applied by CarregaDadosInutilizacao at load time. Modelo, Serie and Ano are integers here, while
// Eventos keeps its model and series as text cut from the access key.
const std::vector<TDef> kInutilizacao = {
    {"ID", S, 44},     {"CNPJ", S, 20},  {"nProt", S, 20},   {"Modelo", I, 0},   {"Serie", I, 0},
    {"Ano", I, 0},     {"nNFIni", I, 0}, {"nNFFin", I, 0},   {"xJust", S, 50},   {"versao", S, 20},
    {"TpAmb", S, 32},  {"verAplic", S, 20}, {"cStat", I, 0}, {"xMotivo", S, 50}, {"cUF", S, 2},
    {"dhRecbto", D, 0}};

// Creation order of the data sets, with their fields (none: defined when loaded).
const std::vector<std::pair<std::string, const std::vector<TDef>*>>& Criacao() {
    // Built once, on the first call. It holds addresses of the definition tables above and not
    // copies, so these must stay alive as long as it does, which namespace constants do. The
    // constructor creates the data sets from this list; a new data set must be added here and in
    // NomesDataSets.
    static const std::vector<std::pair<std::string, const std::vector<TDef>*>> r = {
        {"Identificacao", &kIdentificacao}, {"Emitente", &kEmitente},
        {"Destinatario", &kDestinatario},   {"DadosProdutos", &kDadosProdutos},
        {"Parametros", &kParametros},       {"Duplicatas", &kDuplicatas},
        {"CalculoImposto", &kCalculoImposto}, {"Transportador", &kTransportador},
        {"Veiculo", &kVeiculo},             {"Volumes", &kVolumes},
        {"Eventos", nullptr},               {"ISSQN", &kISSQN},
        {"Fatura", &kFatura},               {"LocalRetirada", &kLocal},
        {"LocalEntrega", &kLocal},          {"InformacoesAdicionais", &kInformacoesAdicionais},
        {"Pagamento", &kPagamento},         {"Inutilizacao", nullptr}};
    return r;
}

// Gives a data set its fields and opens it empty. It closes first because the structure of an open
// data set is fixed, and clears the old definitions so that a second load does not add the same
// fields twice.
void Definir(TClientDataSet& ds, const std::vector<TDef>& defs) {
    ds.Close();
    ds.FieldDefs().Clear();
    for (const TDef& d : defs) ds.FieldDefs().Add(d.nome, d.tipo, d.tamanho);
    ds.CreateDataSet();
}

// Empties a data set by closing and re-creating it.
void Recriar(TClientDataSet& ds) {
    ds.Close();
    ds.CreateDataSet();
}

// This setter and the ones below write to the current row, so the caller must have called Append
// and not yet Post. The field is looked up by name at run time, so a misspelt name shows up when
// the code runs and not when it is compiled.
void Txt(TClientDataSet& ds, const char* campo, const std::string& v) { ds.FieldByName(campo).SetAsString(v); }
void Num(TClientDataSet& ds, const char* campo, double v) { ds.FieldByName(campo).SetAsFloat(v); }
// Currency is a fixed-point type; it becomes a double here because the field is a float field.
void Num(TClientDataSet& ds, const char* campo, rtl::Currency v) { ds.FieldByName(campo).SetAsFloat(v.ToDouble()); }
void Int(TClientDataSet& ds, const char* campo, int v) { ds.FieldByName(campo).SetAsInteger(v); }

std::string Valor(double v) { return rtl::FormatFloat(kMascaraValor, v); }
std::string Valor(rtl::Currency v) { return Valor(v.ToDouble()); }
std::string Data(rtl::TDateTime d) { return rtl::FormatDateTime("dd/mm/yyyy", d); }
std::string DataHora(rtl::TDateTime d) { return rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d); }
std::string Dec(int64_t v) { return std::to_string(v); }

// Each "#" takes the next digit and other signs are copied: "12345678" with "#####-###" gives
// "12345-678". The index is not checked, so digitos must hold at least as many characters as the
// pattern has "#"; the callers pad or test the length first.
std::string Mascarar(const std::string& digitos, const char* padrao) {
    std::string r;
    size_t i = 0;
    for (const char* p = padrao; *p; ++p) r += *p == '#' ? digitos[i++] : *p;
    return r;
}
// Pads the digits with zeros on the left up to 14, so "191" becomes "00.000.000/0001-91". With
// more than 14 digits the input comes back as it was, signs included.
std::string FormatarCNPJ(const std::string& s) {
    std::string d = ExtrairDigitos(s);
    if (d.size() > 14) return s;
    return Mascarar(rtl::PadLeft(d, 14, '0'), "##.###.###/####-##");
}
// The number of digits decides: none gives an empty text, 11 give a CPF, and other lengths go to
// FormatarCNPJ. The empty case is caught here because FormatarCNPJ would pad it to a row of zeros.
std::string FormatarCNPJouCPF(const std::string& s) {
    const std::string d = ExtrairDigitos(s);
    if (d.empty()) return {};
    if (d.size() == 11) return Mascarar(d, "###.###.###-##");
    return FormatarCNPJ(d);
}
// A CEP held as a number loses its leading zero, so it is padded back to 8 digits: 1310100 becomes
// "01310-100". Zero means no CEP and gives an empty text.
std::string FormatarCEP(int cep) {
    if (cep == 0) return {};
    return Mascarar(rtl::PadLeft(std::to_string(cep), 8, '0'), "#####-###");
}
// Masks by length after dropping the signs. Only the last 11 digits are kept, which removes a
// country prefix: "5511912345678" becomes "(11)91234-5678". Ten digits take an area code and a
// shorter number, nine have no area code, and eight or fewer are padded with zeros to eight.
std::string FormatarFone(const std::string& s) {
    std::string d = ExtrairDigitos(s);
    if (d.empty()) return {};
    if (d.size() > 11) d = d.substr(d.size() - 11);
    if (d.size() == 11) return Mascarar(d, "(##)#####-####");
    if (d.size() == 10) return Mascarar(d, "(##)####-####");
    if (d.size() == 9) return Mascarar(d, "#####-####");
    if (d.size() <= 8) {
        d = rtl::PadLeft(d, 8, '0');
        return Mascarar(d, "####-####");
    }
    return d;
}

// Builds the number mask for a count of decimals: 3 gives ",0.000". Zero or a negative count gives
// "0", which has neither decimals nor a thousands separator.
std::string MascaraCasas(int casas) { return casas <= 0 ? std::string("0") : ",0." + std::string(casas, '0'); }

// The pieces of a text cut at every ";" (empty pieces kept).
std::vector<std::string> Partes(const std::string& s) {
    // The loop stops after the piece with no ";" behind it, so at least one piece comes back: "a;"
    // gives "a" and an empty piece, and an empty text gives one empty piece.
    std::vector<std::string> r;
    size_t ini = 0;
    for (;;) {
        const size_t p = s.find(';', ini);
        r.push_back(s.substr(ini, p == std::string::npos ? std::string::npos : p - ini));
        if (p == std::string::npos) break;
        ini = p + 1;
    }
    return r;
}

// The two status lists share no code, so a document cannot count as both cancelled and denied.
// CarregaParametros uses them to choose its messages.
bool Cancelado(int cStat) { return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155; }
bool Denegado(int cStat) { return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }

// Any value other than taProducao prints as homologation, so an unset environment is never shown
// as production.
std::string TextoAmbiente(TpcnTipoAmbiente t) {
    return t == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL";
}

}  // namespace

// Gives upper-case text without accents: "São Paulo" becomes "SAO PAULO". The input must be UTF-8;
// it is decoded first so that an accented letter, which takes two bytes, is compared as one
// character. Characters outside ASCII that are in none of the sets become a blank.
std::string RemoveAcentosDANFE(const std::string& s) {
    static const QString A = QString::fromUtf8("ÀÁÂÃÄÅàáâãäå"), C = QString::fromUtf8("Çç"),
                         E = QString::fromUtf8("ÈÉÊËèéêë"), I_ = QString::fromUtf8("ÌÍÎÏìíîï"),
                         N = QString::fromUtf8("Ññ"), O = QString::fromUtf8("ÒÓÔÕÖòóôõö"),
                         U = QString::fromUtf8("ÙÚÛÜùúûü"), Y = QString::fromUtf8("ÝýÿY");
    QString r;
    for (QChar c : QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))) {
        // The sets are tested before the check for codes above 127; the other way round, each
        // accented letter would turn into a blank.
        if (A.contains(c)) r += 'A';
        else if (C.contains(c)) r += 'C';
        else if (E.contains(c)) r += 'E';
        else if (I_.contains(c)) r += 'I';
        else if (N.contains(c)) r += 'N';
        else if (O.contains(c)) r += 'O';
        else if (U.contains(c)) r += 'U';
        else if (Y.contains(c)) r += 'Y';
        else if (c.unicode() > 127) r += ' ';
        // the kept set, and the other plain signs (".", ",", "/", ...) as they are
        else r += c.toUpper();
    }
    return r.toStdString();
}

namespace {
// The address fields that the issuer and the recipient share.
void CarregaEndereco(TClientDataSet& ds, const TEndereco& a) {
    // Writes into the row that the caller has appended, and leaves Post to the caller. Only the
    // city goes through RemoveAcentosDANFE; the street, the district and the country keep their
    // accents.
    Txt(ds, "XLgr", a.xLgr);
    Txt(ds, "Nro", a.nro);
    Txt(ds, "XCpl", a.xCpl);
    Txt(ds, "XBairro", a.xBairro);
    Txt(ds, "CMun", Dec(a.cMun));
    Txt(ds, "XMun", RemoveAcentosDANFE(a.xMun));
    Txt(ds, "UF", a.UF);
    Txt(ds, "CEP", FormatarCEP(a.CEP));
    Txt(ds, "CPais", Dec(a.cPais));
    Txt(ds, "XPais", a.xPais);
    Txt(ds, "Fone", FormatarFone(a.fone));
}
}  // namespace

// ---------------------------------------------------------------- report stand-in

TfrxReport::TfrxReport() = default;
TfrxReport::~TfrxReport() = default;

// Ignores case and returns the first match, or nullptr when the loaded report has no such object.
// The pointer refers to the element inside Objects, so the caller must not free it.
TfrxObjeto* TfrxReport::FindObject(const std::string& name) {
    for (auto& o : Objects)
        if (rtl::SameText(o.Name, name)) return &o;
    return nullptr;
}

// ---------------------------------------------------------------- creation

TBrioNFeFRClass::TBrioNFeFRClass(TBrioNFeDANFEClass* AOwner) : FOwner(AOwner), FfrxReport(std::make_unique<TfrxReport>()) {
    FfrxReport->DoublePass = true;
    // The handler captures this object. The report is held in a unique_ptr member, so it goes away
    // together with the object that the handler points to.
    FfrxReport->OnBeforePrint = [this](TfrxObjeto& o) { frxReportBeforePrint(o); };
    FfrxReport->OnReportPrint = "frxReportOnReportPrint";
    // Both PDF flags are read here once, with the values they have at construction.
    FfrxPDFExport.Background = IncorporarBackgroundPdf;
    FfrxPDFExport.EmbeddedFonts = IncorporarFontesPdf;
    FfrxPDFExport.Subject = "Exportando DANFE para PDF";
    // The map key is the plain name and the component gets the "cds" prefix: "Emitente" is stored
    // under that key and named "cdsEmitente".
    for (const auto& [nome, defs] : Criacao()) {
        auto ds = std::make_unique<TClientDataSet>();
        ds->Name = "cds" + nome;
        // Eventos and Inutilizacao have no definition here and stay closed until their loader
        // calls Definir. The others are open and empty from the start, so reading them before a
        // load is possible.
        if (defs) Definir(*ds, *defs);
        FDataSets[nome] = std::move(ds);
    }
}

TBrioNFeFRClass::~TBrioNFeFRClass() = default;

// Names in the order in which the report receives them, which differs from the creation order.
// Each name must also be a key in Criacao, since SetDataSetsToFrxReport would otherwise register a
// null data set.
const std::vector<std::string>& TBrioNFeFRClass::NomesDataSets() {
    static const std::vector<std::string> r = {
        "Identificacao", "Emitente", "Destinatario", "DadosProdutos", "CalculoImposto", "Transportador",
        "Veiculo", "Volumes", "Eventos", "ISSQN", "Fatura", "LocalRetirada", "LocalEntrega",
        "InformacoesAdicionais", "Pagamento", "Parametros", "Duplicatas", "Inutilizacao"};
    return r;
}

// The map keeps ownership, so callers must not delete the result. An unknown name gives nullptr;
// the loaders dereference without a test, which holds only while their names are present in
// Criacao.
db::TClientDataSet* TBrioNFeFRClass::DataSet(const std::string& nome) const {
    const auto it = FDataSets.find(nome);
    return it == FDataSets.end() ? nullptr : it->second.get();
}

void TBrioNFeFRClass::SetDataSetsToFrxReport() {
    // Cleared first so that a second call does not register the data sets twice.
    FfrxReport->EnabledDataSets.clear();
    for (const std::string& n : NomesDataSets()) FfrxReport->EnabledDataSets.emplace_back(n, DataSet(n));
}

// ---------------------------------------------------------------- the document

void TBrioNFeFRClass::CarregaDadosNFe() {
    CarregaParametros();
    CarregaIdentificacao();
    CarregaEmitente();
    CarregaDestinatario();
    CarregaDadosProdutos();
    CarregaCalculoImposto();
    CarregaTransportador();
    CarregaVeiculo();
    CarregaVolumes();
    CarregaDuplicatas();
    CarregaISSQN();
    CarregaLocalEntrega();
    CarregaLocalRetirada();
    CarregaFatura();
    CarregaPagamento();
    CarregaInformacoesAdicionais();
}

void TBrioNFeFRClass::CarregaIdentificacao() {
    TClientDataSet& ds = *DataSet("Identificacao");
    Recriar(ds);
    const TNFe& n = *NFe;
    const TIde& ide = n.Ide;
    ds.Append();
    // The ID carries a letter prefix in front of the key; only the digits are kept, which is what
    // the 44 wide field holds.
    Txt(ds, "Id", ExtrairDigitos(n.infNFe.ID));
    Txt(ds, "Chave", FormatarChaveAcesso(n.infNFe.ID));
    Txt(ds, "cUF", Dec(ide.cUF));
    Txt(ds, "cNF", Dec(ide.cNF));
    Txt(ds, "NatOp", ide.natOp);
    Txt(ds, "IndPag", IndicadorPagamentoToStr(ide.indPag));
    Txt(ds, "Mod_", Dec(ide.modelo));
    Txt(ds, "Serie", Dec(ide.serie));
    Txt(ds, "NNF", FormatarNumeroDocumento(Dec(ide.nNF)));
    // An NFC-e, model 65, prints the time of issue as well; other models print the date alone.
    Txt(ds, "DEmi", ide.modelo == 65 ? DataHora(ide.dEmi) : Data(ide.dEmi));
    // A date of 0 means not set. Without this test it would print as the first day of the date
    // type's calendar.
    Txt(ds, "DSaiEnt", ide.dSaiEnt == 0 ? std::string() : Data(ide.dSaiEnt));
    Txt(ds, "TpNF", TipoNFeToStr(ide.tpNF));
    Txt(ds, "CMunFG", Dec(ide.cMunFG));
    Txt(ds, "TpImp", TipoImpressaoToStr(ide.tpImp));
    Txt(ds, "TpEmis", TipoEmissaoToStr(ide.tpEmis));
    Txt(ds, "CDV", Dec(ide.cDV));
    Txt(ds, "TpAmb", TipoAmbienteToStr(ide.tpAmb));
    Txt(ds, "FinNFe", FinalidadeNFeToStr(ide.finNFe));
    Txt(ds, "ProcEmi", ProcessoEmissaoToStr(ide.procEmi));
    Txt(ds, "VerProc", ide.verProc);
    // In layout 2.0 the exit time has a field of its own, hSaiEnt. In other layouts it is the time
    // part of dSaiEnt, where midnight cannot be told from "no time" and therefore prints blank.
    // The exact comparison works because 2.0 has an exact binary form.
    if (n.infNFe.Versao() == 2.0)
        Txt(ds, "HoraSaida", ide.hSaiEnt == 0 ? std::string() : rtl::TimeToStr(ide.hSaiEnt));
    else
        Txt(ds, "HoraSaida", rtl::TimeOf(ide.dSaiEnt) == 0 ? std::string() : rtl::TimeToStr(ide.dSaiEnt));
    // The fiscal message and the consultation URL are filled for an NFC-e only. Homologation is
    // tested before contingency, so a test document issued in contingency still says that it has
    // no fiscal value.
    if (ide.modelo == 65) {
        if (ide.tpAmb == taHomologacao)
            Txt(ds, "MensagemFiscal", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
        else if (ide.tpEmis != teNormal)
            Txt(ds, "MensagemFiscal", "EMITIDA EM CONTINGÊNCIA");
        else
            Txt(ds, "MensagemFiscal", "ÁREA DE MENSAGEM FISCAL");
        // The URL comes from the owner's BrioNFe component. The owner can be used without one, and
        // the URL then stays blank.
        if (FOwner->BrioNFe) Txt(ds, "URL", FOwner->BrioNFe->GetURLConsultaNFCe(ide.cUF, ide.tpAmb));
    }
    ds.Post();
}

void TBrioNFeFRClass::CarregaEmitente() {
    TClientDataSet& ds = *DataSet("Emitente");
    Recriar(ds);
    const TEmit& e = NFe->Emit;
    const TenderEmit& a = e.EnderEmit;
    // The row stays open until the end of the method, because the address text further down is put
    // together from fields already written to it.
    ds.Append();
    Txt(ds, "CNPJ", FormatarCNPJ(e.CNPJCPF));
    Txt(ds, "XNome", FOwner->ManterNomeImpresso(e.xNome, e.xFant));
    Txt(ds, "XFant", e.xFant);
    CarregaEndereco(ds, a);
    Txt(ds, "IE", e.IE);
    Txt(ds, "IM", e.IM);
    Txt(ds, "IEST", e.IEST);
    Txt(ds, "CRT", CRTToStr(e.CRT));
    // Heading for the tax situation column. It has to agree with CarregaDadosProdutos, which
    // writes a CSOSN for issuers under Simples Nacional and a CST for the rest.
    Txt(ds, "DESCR_CST", rtl::Trim(ds.FieldByName("CRT").AsString()) == "1" ? "CSOSN" : "CST");
    // Reads back from the row and not from the NF-e, so the joined address uses the masked CEP and
    // phone and the city without accents.
    auto campo = [&](const char* n) { return rtl::Trim(ds.FieldByName(n).AsString()); };
    // Street, number, complement, district, city and state form the first line, for example "RUA
    // A, 10, SALA 2 - CENTRO - CAMPINAS - SP". Phone, fax and CEP follow on the second, and the
    // site and e-mail get a line each if they are set. A missing complement leaves out its comma
    // too.
    std::string end = campo("XLgr") + ", " + campo("Nro");
    if (!campo("XCpl").empty()) end += ", " + campo("XCpl");
    end += " - " + campo("XBairro") + " - " + campo("XMun") + " - " + campo("UF") + kCR + "Fone: " + campo("Fone");
    if (!rtl::Trim(FOwner->Fax).empty()) end += " - FAX: " + FormatarFone(rtl::Trim(FOwner->Fax));
    end += " - CEP: " + campo("CEP");
    if (!rtl::Trim(FOwner->Site).empty()) end += kCR + rtl::Trim(FOwner->Site);
    if (!rtl::Trim(FOwner->Email).empty()) end += kCR + rtl::Trim(FOwner->Email);
    Txt(ds, "DADOS_ENDERECO", end);
    ds.Post();
}

void TBrioNFeFRClass::CarregaDestinatario() {
    TClientDataSet& ds = *DataSet("Destinatario");
    Recriar(ds);
    const TDest& d = NFe->Dest;
    const TenderDest& a = d.EnderDest;
    ds.Append();
    // A foreign identification has priority and is printed as it stands, because the CNPJ and CPF
    // masks would drop its letters.
    Txt(ds, "CNPJCPF", !d.idEstrangeiro.empty() ? d.idEstrangeiro : FormatarCNPJouCPF(d.CNPJCPF));
    Txt(ds, "XNome", d.xNome);
    CarregaEndereco(ds, a);
    Txt(ds, "IE", d.IE);
    // Needs the current row of Identificacao, so CarregaIdentificacao must have run for the same
    // document. For other models Consumidor stays empty.
    if (DataSet("Identificacao")->FieldByName("Mod_").AsString() == "65") {
        auto campo = [&](const char* n) { return rtl::Trim(ds.FieldByName(n).AsString()); };
        std::string c;
        // Three cases: a foreign identification, a CPF or CNPJ, or no identification at all, which
        // prints the notice for an unidentified consumer. The label is chosen from the raw length
        // in the NF-e, and the number printed after it is the masked one.
        if (!d.idEstrangeiro.empty())
            c = "ESTRANGEIRO: " + campo("CNPJCPF") + " " + campo("XNome");
        else if (!campo("CNPJCPF").empty())
            c = std::string(d.CNPJCPF.size() == 11 ? "CPF: " : "CNPJ: ") + campo("CNPJCPF") + " " + campo("XNome");
        else
            c = "CONSUMIDOR NÃO IDENTIFICADO";
        // Each address line depends on its leading field, so a consumer without a street gets no
        // stray ", " and one without a city gets no " - /".
        if (!campo("XLgr").empty()) c += kCR + campo("XLgr") + ", " + campo("Nro");
        if (!campo("XCpl").empty()) c += kCR + campo("XCpl");
        if (!campo("XMun").empty()) c += kCR + campo("XBairro") + " - " + campo("XMun") + "/" + campo("UF");
        Txt(ds, "Consumidor", c);
    }
    ds.Post();
}

// With iFormato 0 the mask is built from the number of decimals, so Casas_qCom 4 gives ",0.0000";
// otherwise Mask_qCom is used. An empty mask falls back to two decimals. It reads the current row
// of Parametros, so that table must be loaded.
std::string TBrioNFeFRClass::FormatarQCom(double v) const {
    const TClientDataSet& p = *DataSet("Parametros");
    const std::string m = p.FieldByName("iFormato").AsInteger() == 0 ? MascaraCasas(p.FieldByName("Casas_qCom").AsInteger())
                                                                     : p.FieldByName("Mask_qCom").AsString();
    return rtl::FormatFloat(m.empty() ? ",0.00" : m, v);
}

// Same choice as FormatarQCom, but with the settings for the unit price, so quantities and prices
// can have different numbers of decimals.
std::string TBrioNFeFRClass::FormatarVUnCom(double v) const {
    const TClientDataSet& p = *DataSet("Parametros");
    const std::string m = p.FieldByName("iFormato").AsInteger() == 0
                              ? MascaraCasas(p.FieldByName("Casas_vUnCom").AsInteger())
                              : p.FieldByName("Mask_vUnCom").AsString();
    return rtl::FormatFloat(m.empty() ? ",0.00" : m, v);
}

// Returns one labelled entry per vehicle field, or an empty text when the item has no chassis
// number, which marks it as not being a vehicle. It relies on sQuebraLinha, which ManterInfAdProd
// sets just before the call.
std::string TBrioNFeFRClass::ManterVeiculo(int i) const {
    const TveicProd& v = NFe->Det[i].Prod.veicProd;
    if (v.chassi.empty()) return {};
    const std::string& Q = sQuebraLinha;
    // Starts with the separator so that the details do not stick to the item text in front of
    // them.
    std::string r = Q;
    auto l = [&](const char* rot, const std::string& val) { r += rot + val + Q; };
    l("TIPO DE OPERAÇÃO: ", VeiculoTipoOperacaoToDescricao(v.tpOP));
    l("CHASSI: ", v.chassi);
    l("CÓDIGO DA COR: ", v.cCor);
    l("NOME DA COR: ", v.xCor);
    l("POTÊNCIA DO MOTOR: ", v.pot);
    l("CILINDRADAS: ", v.Cilin);
    l("PESO LÍQUIDO: ", v.pesoL);
    l("PESO BRUTO: ", v.pesoB);
    l("NÚMERO DE SÉRIE: ", v.nSerie);
    l("COMBUSTÍVEL: ", VeiculoCombustivelToDescricao(v.tpComb));
    l("NÚMERO DO MOTOR: ", v.nMotor);
    l("CAP. MÁX. TRAÇÃO: ", v.CMT);
    l("DISTÂNCIA ENTRE EIXOS: ", v.dist);
    l("ANO DO MODELO: ", Dec(v.anoMod));
    l("ANO DE FABRICAÇÃO: ", Dec(v.anoFab));
    l("TIPO DE PINTURA: ", v.tpPint);
    l("TIPO DE VEÍCULO: ", VeiculoEspecieToDescricao(v.tpVeic));
    l("ESPÉCIE DO VEÍCULO: ", VeiculoTipoToDescricao(v.espVeic));
    l("VIN (CHASSI): ", VeiculoVINToDescricao(v.VIN));
    l("CONDIÇÃO DO VEÍCULO: ", VeiculoCondicaoToDescricao(v.condVeic));
    l("CÓDIGO MARCA MODELO: ", v.cMod);
    l("CÓDIGO COR DENATRAN: ", VeiculoCorToDescricao(v.cCorDENATRAN));
    l("CAP.MÁXIMA DE LOTAÇÃO: ", Dec(v.lota));
    // Closes with ";" and not with Q: the block that follows starts on a new line even when the
    // entries themselves are joined with " - ".
    r += "RESTRIÇÃO: " + VeiculoRestricaoToDescricao(v.tpRest) + ";";
    return r;
}

// Adds lot, quantity, manufacturing date and expiry date for each batch of the item, and gives an
// empty text when there are no batches. The maximum consumer price appears only when it is above
// zero.
std::string TBrioNFeFRClass::ManterMedicamento(int i) const {
    TmedCollection& med = NFe->Det[i].Prod.med;
    if (med.Count() == 0) return {};
    const std::string& Q = sQuebraLinha;
    std::string r = Q;
    for (int k = 0; k < med.Count(); ++k) {
        const TmedCollectionItem& m = med[k];
        r += "LOTE: " + m.nLote + Q + "QTD: " + rtl::FormatFloat(",0.00", m.qLote.ToDouble()) + Q + "FAB: " +
             Data(m.dFab) + Q + "VAL: " + Data(m.dVal) + Q;
        if (m.vPMC > 0) r += "PMC: " + rtl::FormatFloat(",0.00", m.vPMC.ToDouble()) + ";";
    }
    return r;
}

// Needs both the ImprimirDadosArma option and at least one weapon on the item. Each weapon ends in
// ";", so several weapons are kept on separate lines whichever separator is in use.
std::string TBrioNFeFRClass::ManterArma(int i) const {
    TarmaCollection& arma = NFe->Det[i].Prod.arma;
    if (!ImprimirDadosArma || arma.Count() == 0) return {};
    const std::string& Q = sQuebraLinha;
    std::string r = Q;
    for (int k = 0; k < arma.Count(); ++k) {
        const TarmaCollectionItem& a = arma[k];
        r += "TIPO DE ARMA: " + ArmaTipoToDescricao(a.tpArma) + Q + "No. SÉRIE ARMA: " + a.nSerie + Q +
             "No. SÉRIE CANO: " + a.nCano + Q + "DESCRIÇÃO ARMA: " + a.descr + ";";
    }
    return r;
}

// A product code of 0 or less means that the item is not fuel and gives an empty text. The
// temperature quantity, the CIDE group and the pump readings are each printed only when their key
// value is above zero.
std::string TBrioNFeFRClass::ManterCombustivel(int i) const {
    const TComb& c = NFe->Det[i].Prod.comb;
    if (c.cProdANP <= 0) return {};
    const std::string& Q = sQuebraLinha;
    std::string r = Q + "CÓD. PRODUTO ANP: " + Dec(c.cProdANP) + Q;
    if (!c.CODIF.empty()) r += "AUTORIZAÇÃO/CODIF: " + c.CODIF + Q;
    if (c.qTemp > 0) r += "QTD. FATURADA TEMP. AMBIENTE: " + rtl::FormatFloat("###,##0.0000", c.qTemp.ToDouble()) + Q;
    r += "UF DE CONSUMO: " + c.UFcons + Q;
    if (c.CIDE.qBCProd > 0)
        r += "BASE DE CÁLCULO CIDE: " + rtl::FormatFloat("###,##0.0000", c.CIDE.qBCProd.ToDouble()) + Q +
             "ALÍQUOTA CIDE: " + rtl::FormatFloat("###,##0.0000", c.CIDE.vAliqProd.ToDouble()) + Q +
             "VALOR CIDE: " + rtl::FormatFloat("###,##0.00", c.CIDE.vCIDE.ToDouble());
    // The readings are tied to the nozzle number: without it neither tank nor counters are
    // printed. The pump number is optional within the group.
    if (c.encerrante.nBico > 0) {
        r += "ENCERRANTE" + Q + "BICO: " + Dec(c.encerrante.nBico) + Q;
        if (c.encerrante.nBomba > 0) r += "BOMBA: " + Dec(c.encerrante.nBomba) + Q;
        r += "TANQUE: " + Dec(c.encerrante.nTanque) + Q + "NO INÍCIO: " +
             rtl::FormatFloat("###,##0.000", c.encerrante.vEncIni.ToDouble()) + Q +
             "NO FINAL: " + rtl::FormatFloat("###,##0.000", c.encerrante.vEncFin.ToDouble()) + Q;
    }
    return r;
}

// Builds the text under an item: its own additional information, then the approximate taxes, then
// the vehicle, medicine, weapon and fuel details. The parts are first joined in one string with
// ";" as the break mark and cut into lines at the end. It changes the member sQuebraLinha, which
// is why it is not const.
std::string TBrioNFeFRClass::ManterInfAdProd(int i) {
    const TDetCollectionItem& det = NFe->Det[i];
    std::string r = det.infAdProd;
    if (det.Imposto.vTotTrib != 0 && ExibirTotalTributosItem) {
        const TProd& p = det.Prod;
        // Taxes of 30 on goods worth 100 give 30%. With ptValorNF, freight, other charges,
        // insurance, IPI and ICMS ST join the base, so 20 of freight makes it 120 and the result
        // 25%. The discount is not deducted in either case.
        double base = p.vProd.ToDouble();
        if (TributosPercentual == ptValorNF)
            base += p.vFrete.ToDouble() + p.vOutro.ToDouble() + p.vSeg.ToDouble() + det.Imposto.IPI.vIPI.ToDouble() +
                    det.Imposto.ICMS.vICMSST.ToDouble();
        // no base, no percentage (rather than a division by zero)
        const double perc = base > 0 ? det.Imposto.vTotTrib.ToDouble() * 100 / base : 0;
        r += "Val Aprox Tributos: " + rtl::FloatToStrF(det.Imposto.vTotTrib.ToDouble(), rtl::TFloatFormat::ffCurrency, 18, 2) +
             " (" + rtl::FloatToStrF(perc, rtl::TFloatFormat::ffNumber, 18, 2) + "%)";
    }
    if (FOwner->ImprimirDetalhamentoEspecifico) {
        // Must be set before the calls on the next line, as all four read it. ";" puts each detail
        // on its own line, since the text is cut at that sign below; " - " keeps them running on
        // one line.
        sQuebraLinha = QuebraLinhaEmDetalhamentoEspecifico ? ";" : " - ";
        r += ManterVeiculo(i) + ManterMedicamento(i) + ManterArma(i) + ManterCombustivel(i);
    }
    // Returns before the carriage return is added, so an item with nothing to say does not get an
    // empty line.
    if (rtl::Trim(r).empty()) return r;
    std::string linhas;
    const auto partes = Partes(r);
    // The pieces are trimmed and joined with CR LF: "a; b;" gives "a", then "b". The last ";"
    // leaves an empty piece, and the final Trim removes the line break that it adds.
    for (size_t k = 0; k < partes.size(); ++k) {
        if (k > 0) linhas += "\r\n";
        linhas += rtl::Trim(partes[k]);
    }
    // The leading carriage return sets the text below whatever is printed in front of it.
    // CarregaDadosProdutos trims it off again when it builds DescricaoProduto.
    return kCR + rtl::Trim(linhas);
}

void TBrioNFeFRClass::CarregaDadosProdutos() {
    TClientDataSet& par = *DataSet("Parametros");
    // FormatarQCom and FormatarVUnCom read the current row of Parametros, so the table is loaded
    // if it is closed and placed on its first row before the items are handled.
    if (!par.Active()) CarregaParametros();
    par.First();
    TClientDataSet& ds = *DataSet("DadosProdutos");
    Recriar(ds);
    // An NFC-e without the Detalhado option prints no items. The table has already been emptied,
    // so no items of an earlier document remain.
    if (NFe->Ide.modelo == 65 && !Detalhado) return;
    const bool simples = NFe->Emit.CRT == crtSimplesNacional;
    for (int i = 0; i < NFe->Det.Count(); ++i) {
        const TDetCollectionItem& det = NFe->Det[i];
        const TProd& p = det.Prod;
        const TICMS& icms = det.Imposto.ICMS;
        ds.Append();
        Txt(ds, "CProd", FOwner->ManterCodigo(p.cEAN, p.cProd));
        Txt(ds, "cEAN", p.cEAN);
        // A ";" in the product name marks a line break in the printed description.
        Txt(ds, "XProd", rtl::StringReplace(p.xProd, ";", kCR, rtl::rfReplaceAll));
        Txt(ds, "infAdProd", ManterInfAdProd(i));
        Txt(ds, "NCM", p.NCM);
        Txt(ds, "EXTIPI", p.EXTIPI);
        Txt(ds, "genero", "");
        Txt(ds, "CFOP", p.CFOP);
        Txt(ds, "Ucom", p.uCom);
        Num(ds, "QCom", p.qCom);
        Num(ds, "VUnCom", p.vUnCom);
        // With ImprimirTotalLiquido the column holds the value after discount: 100 less 10 gives
        // 90. CarregaParametros sets the TotalLiquido heading from the same option.
        Txt(ds, "VProd", Valor(FOwner->ImprimirTotalLiquido ? p.vProd - p.vDesc : p.vProd));
        Txt(ds, "cEANTrib", p.cEANTrib);
        Txt(ds, "UTrib", p.uTrib);
        Num(ds, "QTrib", p.qTrib);
        Num(ds, "vUnTrib", p.vUnTrib);
        Txt(ds, "vFrete", Valor(p.vFrete));
        Txt(ds, "vOutro", Valor(p.vOutro));
        Txt(ds, "vSeg", Valor(p.vSeg));
        double desc = p.vDesc.ToDouble();
        // Turns the discount into a percentage of the gross value: 5 off 10 units at 10 each is 5
        // * 100 / 100 = 5. The tests above zero keep an item without price or quantity from
        // dividing by zero. The Desconto heading in Parametros shows "%" under the same option.
        if (FOwner->ImprimirDescPorc)
            desc = p.vDesc > 0 && p.vUnCom > 0 && p.qCom > 0 ? desc * 100 / (p.vUnCom * p.qCom.ToDouble()) : 0;
        Txt(ds, "vDesc", Valor(desc));
        Txt(ds, "ORIGEM", OrigemMercadoriaToStr(icms.orig));
        // Only one of the two codes applies to an issuer, depending on its tax regime, and both
        // share this field.
        Txt(ds, "CST", simples ? CSOSNIcmsToStr(icms.CSOSN) : CSTIcmsDFeToStr(icms.CST));
        Txt(ds, "vBC", Valor(icms.vBC));
        Txt(ds, "pICMS", Valor(icms.pICMS));
        Txt(ds, "vICMS", Valor(icms.vICMS));
        Txt(ds, "vIPI", Valor(det.Imposto.IPI.vIPI));
        Txt(ds, "pIPI", Valor(det.Imposto.IPI.pIPI));
        // Follows the same option as the tax text in ManterInfAdProd; when it is off, the field
        // holds a formatted zero.
        Txt(ds, "VTotTrib", Valor(ExibirTotalTributosItem ? det.Imposto.vTotTrib : rtl::Currency()));
        Txt(ds, "ChaveNFe", NFe->infNFe.ID);
        Txt(ds, "vISSQN", Valor(det.Imposto.ISSQN.vISSQN));
        Txt(ds, "vBcISSQN", Valor(det.Imposto.ISSQN.vBC));
        Txt(ds, "vBcST", Valor(icms.vBCST));
        Txt(ds, "vICMSST", Valor(icms.vICMSST));
        // DescricaoProduto is the name and the additional information in one field, for layouts
        // that print a single description. The Trim removes the leading break of infAdProd, so
        // exactly one break separates the two.
        std::string descr = rtl::Trim(ds.FieldByName("XProd").AsString());
        if (!ds.FieldByName("infAdProd").AsString().empty())
            descr += kCR + rtl::Trim(ds.FieldByName("infAdProd").AsString());
        Txt(ds, "DescricaoProduto", descr);
        const double qCom = p.qCom.ToDouble(), qTrib = p.qTrib.ToDouble();
        // Selects whether unit, quantity and unit price are shown as sold, as taxed, or both.
        switch (ImprimirUnQtVlComercial) {
            case iuTributavel:
                Txt(ds, "Unidade", p.uTrib);
                Txt(ds, "Quantidade", FormatarQCom(qTrib));
                Txt(ds, "ValorUnitario", FormatarVUnCom(p.vUnTrib));
                break;
            case iuComercialETributavel:
                // Both sets are printed only when the units differ, for instance boxes sold and
                // pieces taxed. Equal units would print the same unit twice, so that case falls
                // through to the commercial values.
                if (p.uCom != p.uTrib) {
                    Txt(ds, "Unidade", FOwner->ManterUnidades(p.uCom, p.uTrib));
                    Txt(ds, "Quantidade", FOwner->ManterQuantidades(qCom, qTrib));
                    Txt(ds, "ValorUnitario", FOwner->ManterValoresUnitarios(p.vUnCom, p.vUnTrib));
                    break;
                }
                [[fallthrough]];
            case iuComercial:
                Txt(ds, "Unidade", p.uCom);
                Txt(ds, "Quantidade", FormatarQCom(qCom));
                Txt(ds, "ValorUnitario", FormatarVUnCom(p.vUnCom));
                break;
        }
        // Net of the discount whatever ImprimirTotalLiquido says, unlike VProd.
        Txt(ds, "Valorliquido", Valor(p.vProd - p.vDesc));
        Txt(ds, "ValorAcrescimos", Valor(p.vProd + p.vOutro));
        ds.Post();
    }
}

void TBrioNFeFRClass::CarregaCalculoImposto() {
    TClientDataSet& ds = *DataSet("CalculoImposto");
    Recriar(ds);
    const TICMSTot& t = NFe->Total.ICMSTot;
    ds.Append();
    Num(ds, "VBC", t.vBC);
    Num(ds, "VICMS", t.vICMS);
    Num(ds, "VBCST", t.vBCST);
    Num(ds, "VST", t.vST);
    Num(ds, "VProd", t.vProd);
    Num(ds, "VFrete", t.vFrete);
    Num(ds, "VSeg", t.vSeg);
    Num(ds, "VDesc", t.vDesc);
    Num(ds, "VII", t.vII);
    Num(ds, "VIPI", t.vIPI);
    Num(ds, "VPIS", t.vPIS);
    Num(ds, "VCOFINS", t.vCOFINS);
    Num(ds, "VOutro", t.vOutro);
    Num(ds, "VNF", t.vNF);
    Num(ds, "VTotTrib", t.vTotTrib);
    // The percentage is taken from the product total, from the document total, or from a fixed
    // value set by the user. Taxes of 30 on products of 120 give 25. A total of zero gives 0 and
    // avoids a division by zero.
    double perc = 0;
    switch (TributosPercentual) {
        case ptValorProdutos: perc = t.vProd > 0 ? t.vTotTrib.ToDouble() * 100 / t.vProd.ToDouble() : 0; break;
        case ptValorNF: perc = t.vNF > 0 ? t.vTotTrib.ToDouble() * 100 / t.vNF.ToDouble() : 0; break;
        case ptPersonalizado: perc = TributosPercentualPersonalizado; break;
    }
    Num(ds, "VTribPerc", perc);
    // Without a source the field stays empty, so no "(Fonte: )" is printed.
    if (!TributosFonte.empty()) Txt(ds, "VTribFonte", "(Fonte: " + TributosFonte + ")");
    Num(ds, "vTotPago", ds.FieldByName("VProd").AsFloat() + vTroco.ToDouble());
    Num(ds, "vTroco", vTroco);
    // Products of 100, less 10 of discount, plus 5 of other charges give 95.
    Num(ds, "ValorApagar", t.vProd - t.vDesc + t.vOutro);
    ds.Post();
}

void TBrioNFeFRClass::CarregaTransportador() {
    TClientDataSet& ds = *DataSet("Transportador");
    Recriar(ds);
    const TTransp& t = NFe->Transp;
    // One row is written even when the document names no carrier, so the freight mode can still be
    // printed; the missing CNPJ or CPF then comes out blank.
    ds.Append();
    Txt(ds, "ModFrete", ModalidadeFreteToDescricao(t.modFrete));
    Txt(ds, "CNPJCPF", FormatarCNPJouCPF(t.Transporta.CNPJCPF));
    Txt(ds, "XNome", t.Transporta.xNome);
    Txt(ds, "IE", t.Transporta.IE);
    Txt(ds, "XEnder", t.Transporta.xEnder);
    Txt(ds, "XMun", RemoveAcentosDANFE(t.Transporta.xMun));
    Txt(ds, "UF", t.Transporta.UF);
    ds.Post();
}

void TBrioNFeFRClass::CarregaVeiculo() {
    TClientDataSet& ds = *DataSet("Veiculo");
    Recriar(ds);
    const TveicTransp& v = NFe->Transp.veicTransp;
    // Always one row, with empty fields when the document has no vehicle.
    ds.Append();
    Txt(ds, "PLACA", v.placa);
    Txt(ds, "UF", v.UF);
    Txt(ds, "RNTC", v.RNTC);
    ds.Post();
}

void TBrioNFeFRClass::CarregaVolumes() {
    TClientDataSet& ds = *DataSet("Volumes");
    Recriar(ds);
    TVolCollection& vol = NFe->Transp.Vol;
    // One row per volume group. A document without volumes leaves the table empty, unlike the
    // transport tables above.
    for (int i = 0; i < vol.Count(); ++i) {
        ds.Append();
        Num(ds, "QVol", static_cast<double>(vol[i].qVol));
        Txt(ds, "Esp", vol[i].esp);
        Txt(ds, "Marca", vol[i].marca);
        Txt(ds, "NVol", vol[i].nVol);
        Num(ds, "PesoL", vol[i].pesoL);
        Num(ds, "PesoB", vol[i].pesoB);
        ds.Post();
    }
}

void TBrioNFeFRClass::CarregaDuplicatas() {
    TClientDataSet& ds = *DataSet("Duplicatas");
    Recriar(ds);
    // When the invoice box is shown and payment is at sight, the box already says so and no
    // instalments are listed. With ExibeCampoFatura off, the instalments are loaded whatever the
    // form of payment.
    if (ExibeCampoFatura && NFe->Ide.indPag == ipVista) return;
    TDupCollection& dup = NFe->Cobr.Dup;
    for (int i = 0; i < dup.Count(); ++i) {
        ds.Append();
        Txt(ds, "NDup", dup[i].nDup);
        Txt(ds, "DVenc", Data(dup[i].dVenc));
        Num(ds, "VDup", dup[i].vDup);
        Txt(ds, "ChaveNFe", NFe->infNFe.ID);
        ds.Post();
    }
}

void TBrioNFeFRClass::CarregaISSQN() {
    TClientDataSet& ds = *DataSet("ISSQN");
    Recriar(ds);
    const TISSQNtot& t = NFe->Total.ISSQNtot;
    // Always one row, also for a document without services.
    ds.Append();
    Num(ds, "vSERV", t.vServ);
    Num(ds, "vBC", t.vBC);
    Num(ds, "vISS", t.vISS);
    ds.Post();
}

namespace {
// Fills the pickup or the delivery place. Without a CNPJ or CPF the place counts as absent and
// gets no row. The table is emptied before that test, so the place of an earlier document does not
// remain.
void CarregaLocal(TClientDataSet& ds, const TLocal& l) {
    Recriar(ds);
    if (l.CNPJCPF.empty()) return;
    ds.Append();
    Txt(ds, "CNPJ", FormatarCNPJouCPF(l.CNPJCPF));
    Txt(ds, "XLgr", l.xLgr);
    Txt(ds, "Nro", l.nro);
    Txt(ds, "XCpl", l.xCpl);
    Txt(ds, "XBairro", l.xBairro);
    Txt(ds, "CMun", Dec(l.cMun));
    Txt(ds, "XMun", RemoveAcentosDANFE(l.xMun));
    Txt(ds, "UF", l.UF);
    ds.Post();
}
}  // namespace

void TBrioNFeFRClass::CarregaLocalEntrega() { CarregaLocal(*DataSet("LocalEntrega"), NFe->Entrega); }
void TBrioNFeFRClass::CarregaLocalRetirada() { CarregaLocal(*DataSet("LocalRetirada"), NFe->Retirada); }

void TBrioNFeFRClass::CarregaFatura() {
    TClientDataSet& ds = *DataSet("Fatura");
    Recriar(ds);
    // Uses the same option as CarregaDuplicatas, so the two tables have to be considered together
    // when it changes.
    if (!ExibeCampoFatura) return;
    const TIde& ide = NFe->Ide;
    ds.Append();
    Int(ds, "iForma", static_cast<int>(ide.indPag));
    Txt(ds, "Pagamento", ide.indPag == ipVista   ? "PAGAMENTO À VISTA"
                         : ide.indPag == ipPrazo ? "PAGAMENTO À PRAZO"
                                                 : "OUTROS");
    const TFat& f = NFe->Cobr.Fat;
    // The amounts are written only when the invoice has a number; otherwise these fields stay
    // unset and the row holds just the payment form.
    if (!f.nFat.empty()) {
        Txt(ds, "nFat", f.nFat);
        Num(ds, "vOrig", f.vOrig);
        Num(ds, "vDesc", f.vDesc);
        Num(ds, "vLiq", f.vLiq);
    }
    ds.Post();
}

void TBrioNFeFRClass::CarregaPagamento() {
    TClientDataSet& ds = *DataSet("Pagamento");
    Recriar(ds);
    TpagCollection& pag = NFe->pag;
    for (int i = 0; i < pag.Count(); ++i) {
        ds.Append();
        Txt(ds, "tPag", FormaPagamentoToDescricao(pag[i].tPag));
        Num(ds, "vPag", pag[i].vPag);
        Txt(ds, "CNPJ", FormatarCNPJ(pag[i].CNPJ));
        Txt(ds, "tBand", BandeiraCartaoToDescricao(pag[i].tBand));
        Txt(ds, "cAut", pag[i].cAut);
        ds.Post();
    }
    // Change goes in as one more row in the same vPag column, after the payments. A sum over vPag
    // would therefore count it as a payment.
    if (vTroco > 0) {
        ds.Append();
        Txt(ds, "tPag", "Troco R$");
        Num(ds, "vPag", vTroco);
        ds.Post();
    }
}

// Joins the texts in a fixed order: notes for the tax authority, notes of the issuer, then the
// contingency notice. All use ";" as the break mark and are cut into lines at the end.
void TBrioNFeFRClass::CarregaInformacoesAdicionais() {
    TClientDataSet& ds = *DataSet("InformacoesAdicionais");
    Recriar(ds);
    TInfAdic& a = NFe->InfAdic;
    std::string fisco;
    for (int i = 0; i < a.obsFisco.Count(); ++i)
        fisco += a.obsFisco.Items(i).xCampo + ": " + a.obsFisco.Items(i).xTexto + ";";
    fisco += a.infAdFisco;
    std::string obs = fisco;
    // The separator is added only if there is something before it, so the text does not start with
    // an empty line. With a fiscal note "A: 1", infAdFisco "X" and infCpl "Y" the string becomes
    // "A: 1;X;Y".
    if (!fisco.empty()) obs += ";";
    for (int i = 0; i < a.obsCont.Count(); ++i)
        obs += a.obsCont.Items(i).xCampo + ": " + a.obsCont.Items(i).xTexto + ";";
    obs += a.infCpl;
    std::string cont;
    const TIde& ide = NFe->Ide;
    // Normal emission adds nothing. DPEC prints when and why the contingency began, with a blank
    // for a value that is missing. All remaining types share the general contingency text.
    switch (ide.tpEmis) {
        case teNormal: break;
        case teDPEC:
            cont = std::string("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO "
                               "BRASIL") +
                   ";" + "DATA/HORA INÍCIO: " + (ide.dhCont == 0 ? std::string(" ") : rtl::DateTimeToStr(ide.dhCont)) +
                   ";" + "MOTIVO CONTINGÊNCIA: " + (ide.xJust.empty() ? std::string(" ") : ide.xJust);
            break;
        default: cont = kTextoContingencia; break;
    }
    if (!obs.empty()) obs += ";";
    obs += cont;
    std::string texto;
    // Text made of blanks only counts as empty and gives no lines at all, since Partes would
    // return at least one piece.
    if (!rtl::Trim(obs).empty())
        for (const std::string& p : Partes(obs)) texto += p + "\r\n";
    ds.Append();
    Txt(ds, "OBS", texto);
    // Holds 1 when there is text and 0 when there is none; it is not a count of lines.
    Int(ds, "LinhasOBS", texto.empty() ? 0 : 1);
    ds.Post();
}

// ---------------------------------------------------------------- parameters

void TBrioNFeFRClass::CarregaParametros() {
    TClientDataSet& ds = *DataSet("Parametros");
    Recriar(ds);
    const TBrioNFeDANFEClass& o = *FOwner;
    // One row holds all the settings. The fields written first are defaults that the document part
    // below may replace.
    ds.Append();
    Txt(ds, "poscanhoto", Dec(static_cast<int>(o.PosCanhoto)));
    Txt(ds, "ResumoCanhoto", "");
    Txt(ds, "Mensagem0", "");
    Txt(ds, "Contingencia_ID", "");
    Txt(ds, "ConsultaAutenticidade", std::string("Consulta de autenticidade no portal nacional da NF-e") + kCR +
                                         kPortalNacional + "/portal ou no site da Sefaz autorizadora");
    std::string msg;
    // There may be no document, as when a number voiding is printed. Logo, system, user and number
    // formats are filled all the same, and the fields that depend on a document keep their
    // defaults or stay unset.
    if (NFe) {
        const TNFe& n = *NFe;
        const TIde& ide = n.Ide;
        const TProcNFe& proc = n.procNFe;
        // A text supplied by the owner has priority; otherwise the summary is built from issue
        // date, recipient and total value.
        if (o.ExibirResumoCanhoto)
            Txt(ds, "ResumoCanhoto", !o.ExibirResumoCanhoto_Texto.empty()
                                         ? o.ExibirResumoCanhoto_Texto
                                         : "Emissão: " + Data(ide.dEmi) + "  Dest/Reme: " + n.Dest.xNome +
                                               "  Valor Total: " + rtl::FormatFloat(",0.00", n.Total.ICMSTot.vNF.ToDouble()));
        // Message printed across the document. In homologation it always says that there is no
        // fiscal value, and for contingency types it adds that, and the cancellation if there is
        // one.
        if (ide.tpAmb == taHomologacao) {
            if (ide.tpEmis == teNormal || ide.tpEmis == teOffLine)
                msg = "NFe sem Valor Fiscal - HOMOLOGAÇÃO";
            else if (Cancelado(proc.cStat))
                msg = "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA";
            else
                msg = "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência";
        } else if (ide.tpEmis == teNormal || ide.tpEmis == teSCAN || ide.tpEmis == teDPEC || ide.tpEmis == teOffLine) {
            // The order of the tests decides which message wins: cancelled, denied, not
            // authorized, and only then the plain note of the simplified layout. The owner's
            // NFeCancelada counts even when the document carries no cancelled status.
            if (o.NFeCancelada)
                msg = "NFe Cancelada";
            else if (!proc.nProt.empty() && Cancelado(proc.cStat))
                msg = "NFe Cancelada";
            else if (Denegado(proc.cStat))
                msg = "NFe denegada pelo Fisco";
            else if (o.ProtocoloNFe.empty() && proc.nProt.empty())
                msg = "NFe sem Autorização de Uso da SEFAZ";
            else if (ide.tpImp == tiSimplificado)
                msg = "EMISSÃO NORMAL";
        }
        // Protocol number and receipt time in one text; without a receipt time only the number and
        // the blank are left.
        const std::string protocolo =
            proc.nProt + " " + (proc.dhRecbto == 0 ? std::string() : rtl::DateTimeToStr(proc.dhRecbto));
        // Contingencia_Descricao and Contingencia_Valor serve one box whose content depends on the
        // emission type: a contingency key, a DPEC registration or an authorization protocol.
        switch (ide.tpEmis) {
            case teContingencia:
            case teFSDA: {
                Txt(ds, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
                // These types print a second key, generated by the component, in place of a
                // protocol. Without a component the key is empty, and the authenticity text
                // written above is cleared in either case.
                const std::string chave = o.BrioNFe ? o.BrioNFe->GerarChaveContingencia(n) : std::string();
                Txt(ds, "Contingencia_ID", chave);
                Txt(ds, "Contingencia_Descricao", "DADOS DA NF-E");
                Txt(ds, "Contingencia_Valor", FormatarChaveAcesso(chave));
                Txt(ds, "ConsultaAutenticidade", "");
                break;
            }
            case teDPEC:
                // Once the document has a protocol, that is printed. Until then the box shows the
                // DPEC registration number, which the owner passes in ProtocoloNFe.
                if (!proc.nProt.empty()) {
                    Txt(ds, "Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
                    Txt(ds, "Contingencia_Valor", protocolo);
                } else {
                    Txt(ds, "Contingencia_Descricao", "NÚMERO DE REGISTRO DPEC");
                    if (!o.ProtocoloNFe.empty()) Txt(ds, "Contingencia_Valor", o.ProtocoloNFe);
                }
                break;
            case teOffLine: Txt(ds, "Contingencia_Valor", protocolo); break;
            default:
                Txt(ds, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
                Txt(ds, "Contingencia_Descricao",
                    o.NFeCancelada || proc.cStat == 101 || proc.cStat == 151 || proc.cStat == 155
                        ? "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"
                    : Denegado(proc.cStat) ? "PROTOCOLO DE DENEGAÇÃO DE USO"
                                           : "PROTOCOLO DE AUTORIZAÇÃO DE USO");
                // The owner's protocol comes first, then the one in the document, and if both are
                // missing a notice takes their place.
                Txt(ds, "Contingencia_Valor", !o.ProtocoloNFe.empty() ? o.ProtocoloNFe
                                              : proc.nProt.empty()    ? std::string("NFe sem Autorização de Uso da SEFAZ")
                                                                      : protocolo);
                break;
        }
        Int(ds, "QtdeItens", n.Det.Count());
    }
    // The owner's watermark text goes below the status message, so setting it does not hide that a
    // document is cancelled or not authorized.
    if (!msg.empty()) msg += "\n\r";
    msg += MarcaDaguaMSG;
    Txt(ds, "Mensagem0", msg);
    // An empty Imagem is how frxReportBeforePrint recognizes that there is no logo.
    if (!o.Logo.empty()) Txt(ds, "Imagem", o.Logo);
    Txt(ds, "Sistema", o.Sistema.empty() ? std::string(kSistemaPadrao) : o.Sistema);
    Txt(ds, "Usuario", o.Usuario.empty() ? std::string() : " - " + o.Usuario);
    Txt(ds, "Fax", o.Fax.empty() ? std::string() : " - FAX " + o.Fax);
    Txt(ds, "Site", o.Site);
    Txt(ds, "Email", o.Email);
    Txt(ds, "Desconto", o.ImprimirDescPorc ? "%" : "VALOR");
    Txt(ds, "TotalLiquido", o.ImprimirTotalLiquido ? "LÍQUIDO" : "TOTAL");
    Int(ds, "LinhasPorPagina", o.ProdutosPorPagina);
    Txt(ds, "LogoExpandido", o.ExpandirLogoMarca ? "1" : "0");
    Txt(ds, "sDisplayFormat", "###,###,###,##0.%.*d");
    // Read back by FormatarQCom and FormatarVUnCom; 0 selects the decimal counts, other values the
    // masks.
    Int(ds, "iFormato", static_cast<int>(o.CasasDecimais().Formato));
    Int(ds, "Casas_qCom", o.CasasDecimais()._qCom());
    Int(ds, "Casas_vUnCom", o.CasasDecimais()._vUnCom());
    Txt(ds, "Mask_qCom", o.CasasDecimais()._Mask_qCom);
    Txt(ds, "Mask_vUnCom", o.CasasDecimais()._Mask_vUnCom);
    Txt(ds, "DescricaoViaEstabelec", DescricaoViaEstabelec);
    Txt(ds, "ExpandirDadosAdicionaisAuto", ExpandirDadosAdicionaisAuto ? "S" : "N");
    Int(ds, "ImprimeDescAcrescItem", o.ImprimeDescAcrescItem ? 1 : 0);
    if (!o.Logo.empty()) {
        // Logo may be a file path or the image data itself. If a file of that name exists, its
        // bytes are stored; otherwise the string is taken as the data.
        std::string bytes = o.Logo;
        if (rtl::FileExists(o.Logo)) {
            QFile f(QString::fromStdString(o.Logo));
            if (f.open(QIODevice::ReadOnly)) bytes = f.readAll().toStdString();
        }
        Txt(ds, "LogoCarregado", bytes);
    }
    ds.Post();
}

// ---------------------------------------------------------------- events and voidings

void TBrioNFeFRClass::CarregaDadosEventos() {
    TClientDataSet& ds = *DataSet("Eventos");
    // Definir and not Recriar, because the constructor creates this data set without fields.
    Definir(ds, kEventos);
    TInfEventoCollection& evs = Evento->Evento();
    for (int i = 0; i < evs.Count(); ++i) {
        const TInfEvento& ev = evs[i].InfEvento;
        const TRetInfEvento& ret = evs[i].RetInfEvento;
        const std::string& ch = ev.chNFe;
        // Cuts a part out of the access key with positions counted from 1. A key too short to
        // reach the start position gives an empty text, where substr alone would throw.
        auto pedaco = [&](size_t ini, size_t n) { return ch.size() >= ini ? ch.substr(ini - 1, n) : std::string(); };
        ds.Append();
        Txt(ds, "DescricaoTipoEvento", TInfEvento::DescricaoTipoEvento(ev.tpEvento));
        Txt(ds, "Modelo", pedaco(21, 2));
        Txt(ds, "Serie", pedaco(23, 3));
        Txt(ds, "Numero", pedaco(26, 9));
        // The key holds the year before the month: a key that begins "352401" has 24 at position 3
        // and 01 at position 5, which prints as "01/24".
        Txt(ds, "MesAno", pedaco(5, 2) + "/" + pedaco(3, 2));
        Txt(ds, "Barras", ch);
        Txt(ds, "ChaveAcesso", FormatarChaveAcesso(ch));
        Int(ds, "cOrgao", ev.cOrgao());
        Txt(ds, "tpAmb", TextoAmbiente(ev.tpAmb));
        ds.FieldByName("dhEvento").SetAsDateTime(ev.dhEvento);
        Txt(ds, "TipoEvento", ev.TipoEvento());
        Txt(ds, "DescEvento", ev.DescEvento());
        Int(ds, "nSeqEvento", ev.nSeqEvento);
        Txt(ds, "versaoEvento", ev.versaoEvento());
        // From here on the values come from the authority's reply to the event, while those above
        // come from the event as it was sent.
        Int(ds, "cStat", ret.cStat);
        Txt(ds, "xMotivo", ret.xMotivo);
        Txt(ds, "nProt", ret.nProt);
        ds.FieldByName("dhRegEvento").SetAsDateTime(ret.dhRegEvento);
        // A correction letter has conditions of use and a correction text; other events have a
        // justification. The fields of the other kind stay unset in the row.
        if (ev.tpEvento != teCCe) {
            Txt(ds, "xJust", ev.detEvento.xJust);
        } else {
            // Adds line breaks to the fixed legal text after the colon that opens its list and
            // after each ";". The signs stay in place here, whereas in the correction below the
            // ";" is replaced by the break.
            std::string cond = rtl::StringReplace(ev.detEvento.xCondUso(), "com: I", "com:\r I", rtl::rfReplaceAll);
            cond = rtl::StringReplace(cond, ";", ";\r", rtl::rfReplaceAll);
            Txt(ds, "xCondUso", cond);
            Txt(ds, "xCorrecao", rtl::StringReplace(ev.detEvento.xCorrecao, ";", kCR, rtl::rfReplaceAll));
        }
        ds.Post();
    }
}

void TBrioNFeFRClass::CarregaDadosInutilizacao() {
    // Supplies the logo, system and user fields for the page. It accepts a missing NFe, which is
    // the usual case for a voiding.
    CarregaParametros();
    TClientDataSet& ds = *DataSet("Inutilizacao");
    Definir(ds, kInutilizacao);
    const TRetInutNFe& r = *Inutilizacao;
    ds.Append();
    Txt(ds, "ID", ExtrairDigitos(r.Id));
    Txt(ds, "CNPJ", FormatarCNPJ(r.CNPJ));
    Txt(ds, "nProt", r.nProt);
    Int(ds, "Modelo", r.Modelo);
    Int(ds, "Serie", r.Serie);
    Int(ds, "Ano", r.ano);
    Int(ds, "nNFIni", r.nNFIni);
    Int(ds, "nNFFin", r.nNFFin);
    Txt(ds, "xJust", r.xJust);
    Txt(ds, "versao", r.versao);
    Txt(ds, "TpAmb", TextoAmbiente(r.tpAmb));
    Txt(ds, "verAplic", r.verAplic);
    Int(ds, "cStat", r.cStat);
    Txt(ds, "xMotivo", r.xMotivo);
    // The reply holds the state as a number; the two-letter abbreviation is stored.
    Txt(ds, "cUF", CUFtoUF(r.cUF));
    ds.FieldByName("dhRecbto").SetAsDateTime(r.dhRecbto);
    ds.Post();
}

// ---------------------------------------------------------------- while printing

void TBrioNFeFRClass::frxReportBeforePrint(TfrxObjeto& Sender) {
    // Events and voidings are printed without an NF-e, and nothing below applies to them.
    if (!NFe) return;
    TfrxReport& r = *FfrxReport;
    const bool semImagem = DataSet("Parametros")->FieldByName("Imagem").AsString().empty();
    if (NFe->Ide.modelo == 55 && NFe->Ide.tpImp == tiSimplificado) {
        // FindObject returns nullptr for objects that a layout does not have, so each one is
        // tested before use; this lets one handler serve different layouts.
        if (TfrxObjeto* ph = r.FindObject("PageHeader1")) {
            ph->Visible = semImagem;
            if (TfrxObjeto* logo = r.FindObject("ImgLogo")) logo->Visible = ph->Visible;
        }
    }
    if (NFe->Ide.modelo == 65) {
        if (TfrxObjeto* rt = r.FindObject("ReportTitle1")) {
            rt->Visible = !semImagem;
            if (TfrxObjeto* logo = r.FindObject("ImgLogo")) logo->Visible = rt->Visible;
        }
        // The handler runs for the object about to be printed, so the code is drawn only when its
        // own turn comes and not for each object on the page.
        if (Sender.Name == "ImgQrCode") {
            // The QR text stored in the document has priority. Only when it is blank is it built
            // from the key, the recipient, the date, the totals and the signature digest, and that
            // needs the component.
            std::string texto = NFe->infNFeSupl.qrCode;
            if (rtl::Trim(texto).empty() && FOwner->BrioNFe) {
                const TDest& d = NFe->Dest;
                texto = FOwner->BrioNFe->GetURLQRCode(
                    NFe->Ide.cUF, NFe->Ide.tpAmb, ExtrairDigitos(NFe->infNFe.ID),
                    !d.idEstrangeiro.empty() ? d.idEstrangeiro : d.CNPJCPF, NFe->Ide.dEmi, NFe->Total.ICMSTot.vNF,
                    NFe->Total.ICMSTot.vICMS, NFe->signature.DigestValue);
            }
            // PintarQRCode assigns to an existing image, so one is created when the object has
            // none yet.
            if (!Sender.Picture) Sender.Picture = std::make_shared<QImage>();
            PintarQRCode(texto, *Sender.Picture);
        }
    }
    // Hides the box when there is neither a protocol nor a contingency key to show.
    if (TfrxObjeto* m = r.FindObject("Memo5"))
        m->Visible = !DataSet("Parametros")->FieldByName("Contingencia_Valor").AsString().empty();
    // Hides the tax line when the total is zero, so documents without this figure do not print a
    // zero amount.
    if (TfrxObjeto* v = r.FindObject("ValorTributos"))
        v->Visible = DataSet("CalculoImposto")->FieldByName("VTotTrib").AsFloat() > 0;
}

// Replaces whatever the caller's image held before, so the same object can be drawn again for the
// next document.
void TBrioNFeFRClass::PintarQRCode(const std::string& QRCodeData, QImage& APict) { APict = report::QRCode(QRCodeData); }

}  // namespace nfe
