/*
 * Drives a fiscal printer over a serial port with named text commands. A method fills the shared
 * command object with a name and parameters, EnviaComando_ECF transmits the frame and parses the
 * reply into the shared response object, and the method then picks its values out by parameter
 * name. Since that response object is reused, a value has to be taken before the next command goes
 * out. Ativar opens the port, clears the cached values and reads the model. Printer refusals
 * arrive as exceptions whose text carries the printer's code or error name, and several methods
 * search that text to choose a fallback.
 */
#include "ecf_drivers/BrioECFFiscNET.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFDadosRZ.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

// Stands in fpModeloStr, and so in error messages, until Ativar replaces it with the brand and
// model read from the printer.
const char* const ModeloStrPadrao = "FiscNET";

// The search is case-sensitive, and an empty Parte is found in any text, so callers that pass a
// variable check first that it is not empty.
bool Contem(const std::string& Texto, const char* Parte) { return Texto.find(Parte) != std::string::npos; }

// The whole-number text of a code, or the platform's conversion error.
int Inteiro(const std::string& Texto) { return rtl::StrToInt(rtl::Trim(Texto)); }

// Register indexes depend on this padding: Zeros(7, 2) gives "07", as in
// "TotalDiaMeioPagamento[07]".
std::string Zeros(int Valor, int Digitos) { return rtl::IntToStrZero(Valor, Digitos); }

}  // namespace

TBrioECFFiscNET::TBrioECFFiscNET(TBrioECFComponenteBase* AOwner)
    : TBrioECFClass(AOwner),
      fsFiscNETComando(std::make_unique<TBrioECFFiscNETComando>()),
      fsFiscNETResposta(std::make_unique<TBrioECFFiscNETResposta>()) {
    // The base constructor may leave no device, so the serial settings are preset only when there
    // is one. Ativar tests for it again before opening the port.
    if (fpDevice) {
        fpDevice->SetHandShake(device::TBrioHandShake::hsRTS_CTS);
        fpDevice->SetBaud(115200);
        fpDevice->SetParity(device::TBrioSerialParity::pEven);
    }
    fpModeloStr = ModeloStrPadrao;
    fpPaginaDeCodigo = 850;
    // Default width, which Ativar changes to 40 or 48 for the models it recognises.
    fpColunas = 57;
    fpMFD = true;
    fpTermica = true;
    fpIdentificaConsumidorRodape = true;
    const std::string esc(1, '\x1b');
    // Control sequences that LimpaTextoImpressao removes from captured text. Some are prefixes of
    // others, such as ESC E and ESC E1, so they cannot be removed in just this order. The array
    // size is repeated in LimpaTextoImpressao, and both must change together when a sequence is
    // added.
    fsComandosImpressao = {esc + "E1", esc + "E0", esc + "E",      esc + "F",  esc + "!(", esc + "!\x01",
                           esc + "!\x02", esc + "W1", esc + "W0", "\x1e",     "\x0c"};
}

TBrioECFFiscNET::~TBrioECFFiscNET() = default;

// ---- Send path -------------------------------------------------------------------------------

void TBrioECFFiscNET::InterpretaComandoTexto(const std::string& cmd) {
    // The text form is the command name, a semicolon, then one parameter per line.
    // "LeInteiro;NomeInteiro=..." gives the name "LeInteiro" and one parameter. Without a
    // semicolon the whole text is the name, because substr accepts npos as a length, and no
    // parameters are added.
    const size_t p = cmd.find(';');
    fsFiscNETComando->SetNomeComando(cmd.substr(0, p));
    if (p == std::string::npos) return;
    rtl::TStringList linhas;
    linhas.SetText(cmd.substr(p + 1));
    for (int i = 0; i < linhas.Count(); ++i) fsFiscNETComando->Params().Add(linhas[i]);
}

// With an empty cmd the command object is sent as the caller has already filled it, which is how
// VendeItem works. The returned text is empty on each normal exit; results are read from
// fsFiscNETResposta, and a refusal is thrown.
std::string TBrioECFFiscNET::EnviaComando_ECF(const std::string& cmd) {
    if (!cmd.empty()) InterpretaComandoTexto(cmd);
    const std::string frame = fsFiscNETComando->Comando();
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    fsFiscNETResposta->SetResposta({});

    // The destructor puts the old timeout back on each way out, including the throws below, so a
    // slow command does not leave its long wait to the commands after it.
    struct RestauraTimeOut {
        TBrioECFFiscNET& d;
        int antes;
        ~RestauraTimeOut() { d.SetTimeOut(antes); }
    } restaura{*this, TimeOut()};
    // A command can lengthen the wait but not shorten it: with the port at 10, a command asking
    // for 30 waits 30, and one asking for 5 still waits 10.
    if (fsFiscNETComando->TimeOut() > TimeOut()) SetTimeOut(fsFiscNETComando->TimeOut());

    fpDevice->Serial().SetDeadlockTimeout(2000);
    fpDevice->Serial().Purge();
    while (fpComandoEnviado.empty()) {
        // Dropping leftover bytes before each attempt keeps the tail of an earlier reply from
        // being read as the answer to this frame.
        fpDevice->Serial().Purge();
        if (TransmitirComando(frame)) fpComandoEnviado = frame;
    }

    LeRespostaComando();

    std::string erro;
    // A reply that cannot be parsed becomes error text instead of escaping as its own exception
    // type, so callers meet one kind of failure for malformed replies and printer refusals.
    try {
        fsFiscNETResposta->SetResposta(fpRespostaComando);
        erro = fiscnet::DetalheErro(*fsFiscNETResposta);
    } catch (const std::exception& e) {
        erro = std::string("Resposta do ECF inválida\r\n") + e.what();
    }

    if (erro.empty()) {
        // The pause applies to successful commands only; the error paths below skip it.
        if (fsIntervaloAposComando > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fsIntervaloAposComando));
        return {};
    }
    const int cod = fsFiscNETResposta->CodRetorno();
    // These three codes go to TrataFimDePapel instead of being thrown. When it returns, the
    // command counts as finished and the caller carries on.
    if (cod == 7003 || cod == 7004 || cod == 15011) {
        TrataFimDePapel();
        return {};
    }
    // The detail text must stay in the message. SondaBase, CancelaCupom, VendeItem and others
    // search what() for codes such as "11017" or names such as "ErroProtNomeRegistrador" to decide
    // whether to retry or fall back.
    throw EBrioECFSemResposta("Erro retornado pela Impressora: " + ModeloStr() + "\r\n\r\n" + erro);
}

// Completeness is judged from the text gathered so far; the time passed in is neither read nor
// moved.
bool TBrioECFFiscNET::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) {
    return fiscnet::RespostaCompleta(Retorno);
}

// ---- Registers -------------------------------------------------------------------------------

int TBrioECFFiscNET::LeRegistradorInteiro(const std::string& Nome) {
    Envia("LeInteiro", [&](TBrioECFFiscNETComando& c) { c.AddParamString("NomeInteiro", Nome); });
    // A missing or non-numeric value reads as 0, so a caller cannot tell it from a true zero. A
    // register the printer refuses raises an exception instead, and Arredonda and
    // ParamDescontoISSQN rely on that difference.
    return rtl::StrToIntDef(rtl::Trim(fsFiscNETResposta->Param("ValorInteiro")), 0);
}

double TBrioECFFiscNET::LeRegistradorMoeda(const std::string& Nome) {
    // SondaBase calls this for its exception alone and throws the amount away, so a refused index
    // must not be turned into zero here.
    Envia("LeMoeda", [&](TBrioECFFiscNETComando& c) { c.AddParamString("NomeDadoMonetario", Nome); });
    return fiscnet::LeMoeda(fsFiscNETResposta->Param("ValorMoeda"));
}

std::string TBrioECFFiscNET::LeRegistradorTexto(const std::string& Nome) {
    Envia("LeTexto", [&](TBrioECFFiscNETComando& c) { c.AddParamString("NomeTexto", Nome); });
    return fsFiscNETResposta->Param("ValorTexto");
}

// ---- Activation ------------------------------------------------------------------------------

void TBrioECFFiscNET::Ativar() {
    // The check comes before the base class activates because the send path talks to
    // fpDevice->Serial() without testing it.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();

    // Values cached from an earlier activation are dropped, since a different printer may now be
    // connected. The first getter that needs one reads it again.
    fsNumVersao.clear();
    fsNumECF.clear();
    fsNumLoja.clear();
    fsComandoVendeItem.clear();
    fsMarcaECF.clear();
    fsModeloECF.clear();
    fsArredonda = -1;
    // 99 means not probed yet. SondaBase tries indexes 0 to 98, so its result can never be
    // mistaken for this marker.
    fsBaseTotalDiaMeioPagamento = 99;
    fsBaseTotalDiaNaoFiscal = 99;
    fpDecimaisQtd = 3;
    fpDecimaisPreco = 3;
    // The port is already open at this point, so a failure in these reads has to close it again
    // before the exception goes on to the caller.
    try {
        fsNumVersao = LeRegistradorTexto("VersaoSW");
        // An empty version means the printer answered without usable data, and activation is
        // refused.
        if (fsNumVersao.empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());
        // Kept for FechaCupom, which puts this text at the head of the coupon's footer.
        fsPAF = LeRegistradorTexto("TextoLivre");
        const std::string marca = LeRegistradorTexto("Marca");
        fpModeloStr = "FiscNET: " + marca;
        fsMarcaECF = rtl::LowerCase(rtl::Trim(marca));
        fsModeloECF = LeRegistradorTexto("Modelo");
        fpModeloStr += " - " + fsModeloECF;
        // The lookup runs backwards: the printer's model text is searched for inside the list, not
        // the list entries inside the model. A model "ELGIN K" matches its entry, and so would a
        // fragment of an entry. The empty test is needed because an empty model would be found in
        // the list and get 48 columns.
        if (fsModeloECF == "TPF2001")
            fpColunas = 40;
        else if (!fsModeloECF.empty() &&
                 Contem("X5|3202DT|ELGIN FIT|ELGIN K|URANO/1FIT LOGGER|ZPM/1FIT LOGGER", fsModeloECF.c_str()))
            fpColunas = 48;
        else if (Contem(rtl::LowerCase(fsModeloECF), "simulador"))
            fpColunas = 48;
    } catch (...) {
        Desativar();
        throw;
    }
}

// ---- Getters ---------------------------------------------------------------------------------

TBrioECFEstado TBrioECFFiscNET::Estado() {
    fpEstado = estNaoInicializada;
    if (!fpAtivo) return fpEstado;
    TBrioECFEstado e = estDesconhecido;
    // The state is set to unknown before the printer is asked, so if the read throws, fpEstado
    // does not keep an outdated value.
    fpEstado = e;
    switch (LeRegistradorInteiro("EstadoFiscal")) {
        case 1: e = estLivre; break;
        case 2: e = estVenda; break;
        case 4: case 8: case 16: e = estPagamento; break;
        case 32: case 64: e = estRelatorio; break;
        case 128: e = estNaoFiscal; break;
        default: break;
    }
    // SubtotalizaCupom may move to payment without sending a command, so the printer can still
    // report a sale. The driver's own flag corrects that answer.
    if (fsEmPagamento && e == estVenda) e = estPagamento;
    // The indicators cost a second command and are read only when the first answer leaves room for
    // them. Bit 32 is tested before bit 128, so a value of 160, with both set, gives estBloqueada
    // and not estRequerZ.
    if (e == estDesconhecido || e == estLivre) {
        const int ind = LeRegistradorInteiro("Indicadores");
        if (ind & 32)
            e = estBloqueada;
        else if (ind & 128)
            e = estRequerZ;
    }
    fpEstado = e;
    return fpEstado;
}

// CodigoDocumentos holds the same codes in the other direction, so a change here belongs there
// too. A code outside 1 to 17, including the 0 that stands for an unreadable value, gives
// docNenhum.
TBrioECFTipoDocumento TBrioECFFiscNET::TipoUltimoDocumento() {
    switch (LeRegistradorInteiro("TipoUltimoDocEmitido")) {
        case 1: return docLX;
        case 2: return docRZ;
        case 3: return docCF;
        case 4: case 5: case 6: return docCNF;
        case 7: case 8: return docCFCancelamento;
        case 9: return docCNFCancelamento;
        case 10: return docCupomAdicional;
        case 11: return docLMF;
        case 12: case 13: case 14: return docCCD;
        case 15: return docRG;
        case 16: return docEstornoPagto;
        case 17: return docEstornoCCD;
        default: return docNenhum;
    }
}

// The answer is cached in fsArredonda, where -1 means not asked yet, until Ativar clears it. A
// printer that does not know the register is recorded as 1, which yields false; 0 and 2 yield
// true. Because the first call may send a command, it must not be made while another command is
// being filled.
bool TBrioECFFiscNET::Arredonda() {
    while (fsArredonda < 0) {
        try {
            fsArredonda = LeRegistradorInteiro("Arredondamento");
        } catch (const EBrioECFErro& e) {
            if (!Contem(e.what(), "ErroProtNomeRegistrador")) throw;
            fsArredonda = 1;
        }
    }
    return fsArredonda == 0 || fsArredonda == 2;
}

std::string TBrioECFFiscNET::PAF() {
    // Read afresh on each call, which also renews the copy that FechaCupom prints.
    fsPAF = LeRegistradorTexto("TextoLivre");
    return fsPAF;
}

std::string TBrioECFFiscNET::NumVersao() {
    if (fsNumVersao.empty()) fsNumVersao = LeRegistradorTexto("VersaoSW");
    return fsNumVersao;
}

std::string TBrioECFFiscNET::NumCupom() { return Zeros(LeRegistradorInteiro("COO"), 6); }

// Cached until the next Ativar, as are the shop number and the version. Counters such as NumCupom
// are read on each call because they move as documents are issued.
std::string TBrioECFFiscNET::NumECF() {
    if (fsNumECF.empty()) fsNumECF = Zeros(LeRegistradorInteiro("ECF"), 5);
    return fsNumECF;
}

std::string TBrioECFFiscNET::NumLoja() {
    if (fsNumLoja.empty()) fsNumLoja = Zeros(LeRegistradorInteiro("Loja"), 3);
    return fsNumLoja;
}

std::string TBrioECFFiscNET::NumSerie() { return rtl::Trim(LeRegistradorTexto("NumeroSerieECF")); }

double TBrioECFFiscNET::Subtotal() { return LeRegistradorMoeda("TotalDocLiquido"); }

double TBrioECFFiscNET::TotalPago() { return LeRegistradorMoeda("TotalDocValorPago"); }

// With FalsoNaVersaoAntiga set, a failed read on version "01.00.01" counts as false; on other
// versions, or without the flag, the exception goes on. The version compared is the one Ativar
// stored.
bool TBrioECFFiscNET::Indicador(const std::string& Nome, bool FalsoNaVersaoAntiga) {
    try {
        Envia("LeIndicador", [&](TBrioECFFiscNETComando& c) { c.AddParamString("NomeIndicador", Nome); });
    } catch (const std::exception&) {
        if (FalsoNaVersaoAntiga && fsNumVersao == "01.00.01") return false;
        throw;
    }
    return fsFiscNETResposta->Param("ValorNumericoIndicador") == "1";
}

bool TBrioECFFiscNET::GavetaAberta() { return Indicador("SensorGaveta", false); }

bool TBrioECFFiscNET::PoucoPapel() { return Indicador("SensorPoucoPapel", true); }

bool TBrioECFFiscNET::HorarioVerao() { return Indicador("HorarioVerao", true); }

bool TBrioECFFiscNET::ChequePronto() { return Indicador("SensorCheque", false); }

// These counters come back as six-digit text, so 42 becomes "000042". Code that builds a register
// name from one, as DataHoraUltimaReducaoZ does, has to turn it back into a plain number first.
std::string TBrioECFFiscNET::NumCCF() { return Zeros(LeRegistradorInteiro("CCF"), 6); }
std::string TBrioECFFiscNET::NumCRO() { return Zeros(LeRegistradorInteiro("CRO"), 6); }
std::string TBrioECFFiscNET::NumCRZ() { return Zeros(LeRegistradorInteiro("CRZ"), 6); }
std::string TBrioECFFiscNET::NumGNF() { return Zeros(LeRegistradorInteiro("GNF"), 6); }
std::string TBrioECFFiscNET::NumGRG() { return Zeros(LeRegistradorInteiro("GRG"), 6); }
std::string TBrioECFFiscNET::NumCDC() { return Zeros(LeRegistradorInteiro("CDC"), 6); }
std::string TBrioECFFiscNET::NumCFC() { return Zeros(LeRegistradorInteiro("CFC"), 6); }
std::string TBrioECFFiscNET::NumReducoesZRestantes() { return Zeros(LeRegistradorInteiro("CRZRestantes"), 6); }
std::string TBrioECFFiscNET::NumCOOInicial() { return Zeros(LeRegistradorInteiro("COOInicioDia"), 6); }
int TBrioECFFiscNET::NumUltItem() { return LeRegistradorInteiro("ContadorDocUltimoItemVendido"); }
std::string TBrioECFFiscNET::UsuarioAtual() { return Zeros(LeRegistradorInteiro("ContadorProprietarios"), 3); }
std::string TBrioECFFiscNET::NumSerieMFD() { return LeRegistradorTexto("NumeroSerieMFD"); }
std::string TBrioECFFiscNET::CNPJ() { return LeRegistradorTexto("CNPJ"); }
std::string TBrioECFFiscNET::IE() { return LeRegistradorTexto("IE"); }
std::string TBrioECFFiscNET::IM() { return LeRegistradorTexto("IM"); }
std::string TBrioECFFiscNET::Cliche() { return LeRegistradorTexto("Cliche"); }
double TBrioECFFiscNET::GrandeTotal() { return LeRegistradorMoeda("GT"); }
double TBrioECFFiscNET::VendaBruta() { return LeRegistradorMoeda("TotalDiaVendaBruta"); }
double TBrioECFFiscNET::TotalTroco() { return LeRegistradorMoeda("TotalDiaTroco"); }
double TBrioECFFiscNET::TotalAcrescimos() { return LeRegistradorMoeda("TotalDiaAcrescimos"); }
double TBrioECFFiscNET::TotalCancelamentos() { return LeRegistradorMoeda("TotalDiaCancelamentosIcms"); }
double TBrioECFFiscNET::TotalDescontos() { return LeRegistradorMoeda("TotalDiaDescontos"); }
double TBrioECFFiscNET::TotalSubstituicaoTributaria() {
    return LeRegistradorMoeda("TotalDiaSubstituicaoTributariaICMS");
}
double TBrioECFFiscNET::TotalNaoTributado() { return LeRegistradorMoeda("TotalDiaNaoTributadoICMS"); }
double TBrioECFFiscNET::TotalIsencao() { return LeRegistradorMoeda("TotalDiaIsencaoICMS"); }
double TBrioECFFiscNET::TotalAcrescimosISSQN() { return LeRegistradorMoeda("TotalDiaAcrescimosISSQN"); }
double TBrioECFFiscNET::TotalCancelamentosISSQN() { return LeRegistradorMoeda("TotalDiaCancelamentosISSQN"); }
double TBrioECFFiscNET::TotalDescontosISSQN() { return LeRegistradorMoeda("TotalDiaDescontosISSQN"); }
double TBrioECFFiscNET::TotalSubstituicaoTributariaISSQN() {
    return LeRegistradorMoeda("TotalDiaSubstituicaoTributariaISSQN");
}
double TBrioECFFiscNET::TotalNaoTributadoISSQN() { return LeRegistradorMoeda("TotalDiaNaoTributadoISSQN"); }
double TBrioECFFiscNET::TotalIsencaoISSQN() { return LeRegistradorMoeda("TotalDiaIsencaoISSQN"); }
double TBrioECFFiscNET::TotalAcrescimosOPNF() { return LeRegistradorMoeda("TotalDiaAcrescimosNaoFiscais"); }
double TBrioECFFiscNET::TotalCancelamentosOPNF() { return LeRegistradorMoeda("TotalDiaCancelamentosNaoFiscais"); }
double TBrioECFFiscNET::TotalDescontosOPNF() { return LeRegistradorMoeda("TotalDiaDescontosNaoFiscais"); }

bool TBrioECFFiscNET::ParamDescontoISSQN() {
    // Only the value 15 counts as permission. A printer without this register gives false, while
    // other failures, such as a lost reply, still reach the caller.
    try {
        return LeRegistradorInteiro("PermiteISS") == 15;
    } catch (const EBrioECFErro& e) {
        if (Contem(e.what(), "ErroProtNomeRegistrador")) return false;
        throw;
    }
}

// ---- Tables ----------------------------------------------------------------------------------

template <class F>
bool TBrioECFFiscNET::CarregaTabela(const char* Comando, const char* ParamCodigo, int De, int Ate,
                                    const char* NaoDefinido, F&& Adiciona) {
    // Reads the codes from De to Ate one command at a time. The step jumps from -2 straight to 0,
    // so the payment table visits -2, 0, 1 and on to 14, and -1 is never sent. A code refused with
    // NaoDefinido is a gap and is skipped; continue still runs the step. Another EBrioECFErro ends
    // the load with false, which tells the caller to discard the table.
    for (int i = De; i <= Ate; i = i == -2 ? 0 : i + 1) {
        try {
            Envia(Comando, [&](TBrioECFFiscNETComando& c) { c.AddParamInteger(ParamCodigo, i); });
        } catch (const EBrioECFErro& e) {
            if (Contem(e.what(), NaoDefinido)) continue;
            return false;
        }
        Adiciona(*fsFiscNETResposta);
    }
    return true;
}

void TBrioECFFiscNET::CarregaAliquotas() {
    // The base call has to come first: the entries are added to fpAliquotas, which this method
    // does not create itself. The other three table loaders follow the same pattern.
    TBrioECFClass::CarregaAliquotas();
    const bool ok = CarregaTabela("LeAliquota", "CodAliquotaProgramavel", 0, 15, "ErroCMDAliquotaNaoCarregada",
                                  [&](const TBrioECFFiscNETResposta& r) {
                                      auto a = std::make_unique<TBrioECFAliquota>();
                                      // The code is kept as the printer's text, since later
                                      // register names are built from it.
                                      a->Indice = r.Param("CodAliquotaProgramavel");
                                      // A percentage, with "," or "." as its decimal separator.
                                      a->Aliquota =
                                          rtl::StrToFloatAnyDef(rtl::Trim(r.Param("PercentualAliquota")), 0);
                                      const std::string t = rtl::UpperCase(r.Param("AliquotaICMS").substr(0, 1));
                                      // An AliquotaICMS value starting with F or N marks the rate
                                      // as 'S'. Anything else, a missing value included, leaves it
                                      // as 'T'.
                                      a->SetTipo(t == "F" || t == "N" ? 'S' : 'T');
                                      fpAliquotas->Add(std::move(a));
                                  });
    // A partly read table is dropped instead of kept, so that the next method needing it loads it
    // again and does not take an incomplete list for the full one.
    if (!ok) fpAliquotas.reset();
}

void TBrioECFFiscNET::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    // Starting at -2 puts that entry ahead of code 0. LerTotaisFormaPagamento works by list
    // position and reads the first entry from a different register, so this order matters.
    const bool ok =
        CarregaTabela("LeMeioPagamento", "CodMeioPagamentoProgram", -2, 14, "ErroCMDFormaPagamentoIndefinida",
                      [&](const TBrioECFFiscNETResposta& r) {
                          auto f = std::make_unique<TBrioECFFormaPagamento>();
                          f->Indice = r.Param("CodMeioPagamentoProgram");
                          f->Descricao = r.Param("NomeMeioPagamento");
                          const std::string v = rtl::UpperCase(r.Param("PermiteVinculado").substr(0, 1));
                          // Either T or Y as the first letter counts as permission; an absent
                          // value counts as refusal.
                          f->PermiteVinculado = v == "T" || v == "Y";
                          fpFormasPagamentos->Add(std::move(f));
                      });
    if (!ok) fpFormasPagamentos.reset();
}

void TBrioECFFiscNET::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    const bool ok = CarregaTabela("LeNaoFiscal", "CodNaoFiscal", 0, 14, "ErroCMDNaoFiscalIndefinido",
                                  [&](const TBrioECFFiscNETResposta& r) {
                                      auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
                                      c->Indice = r.Param("CodNaoFiscal");
                                      c->Descricao = r.Param("NomeNaoFiscal");
                                      fpComprovantesNaoFiscais->Add(std::move(c));
                                  });
    if (!ok) fpComprovantesNaoFiscais.reset();
}

void TBrioECFFiscNET::CarregaRelatoriosGerenciais() {
    TBrioECFClass::CarregaRelatoriosGerenciais();
    const bool ok = CarregaTabela("LeGerencial", "CodGerencial", 0, 19, "ErroCMDGerencialNaoDefinido",
                                  [&](const TBrioECFFiscNETResposta& r) {
                                      auto g = std::make_unique<TBrioECFRelatorioGerencial>();
                                      g->Indice = r.Param("CodGerencial");
                                      g->Descricao = r.Param("NomeGerencial");
                                      fpRelatoriosGerenciais->Add(std::move(g));
                                  });
    if (!ok) fpRelatoriosGerenciais.reset();
}

void TBrioECFFiscNET::LerTotaisAliquota() {
    if (!fpAliquotas) CarregaAliquotas();
    // The list is still null when loading failed just above. The method then returns quietly, with
    // no totals read and no exception.
    if (!fpAliquotas) return;
    // The register is indexed by the printer's own code for the rate and not by list position, so
    // gaps in the table do not shift the totals.
    for (auto& a : *fpAliquotas) a->Total = LeRegistradorMoeda("TotalDiaValorAliquota[" + rtl::Trim(a->Indice) + "]");
}

// Finds where the printer's array starts by reading indexes "00", "01" and so on until one is
// accepted. On a printer that counts from 1, "00" is refused with 11017, "01" answers and the
// result is 1. Errors without that code are passed on, so a communication failure is not mistaken
// for a missing index.
int TBrioECFFiscNET::SondaBase(const std::string& Prefixo) {
    // Bounded: the printers' arrays start well below 100.
    for (int i = 0; i < 99; ++i) {
        try {
            LeRegistradorMoeda(Prefixo + Zeros(i, 2) + "]");
            return i;
        } catch (const EBrioECFErro& e) {
            if (!Contem(e.what(), "11017")) throw;
        }
    }
    throw EBrioECFErro("Índice inicial de " + Prefixo + "] não encontrado");
}

void TBrioECFFiscNET::LerTotaisFormaPagamento() {
    if (!fpFormasPagamentos) CarregaFormasPagamento();
    if (!fpFormasPagamentos) return;
    // The probe can cost several commands, so it runs once and its result is kept until Ativar
    // resets it to 99.
    if (fsBaseTotalDiaMeioPagamento == 99) fsBaseTotalDiaMeioPagamento = SondaBase("TotalDiaMeioPagamento[");
    int p = 0;
    for (auto& f : *fpFormasPagamentos) {
        // The first entry has its own register, and the array covers the entries after it, hence
        // the minus one. With a base of 1, the third entry has p = 2 and reads index 1 + 2 - 1,
        // sent as "02".
        f->Total = p == 0 ? LeRegistradorMoeda("TotalDiaDinheiro")
                          : LeRegistradorMoeda("TotalDiaMeioPagamento[" +
                                               Zeros(fsBaseTotalDiaMeioPagamento + p - 1, 2) + "]");
        ++p;
    }
}

void TBrioECFFiscNET::LerTotaisComprovanteNaoFiscal() {
    if (!fpComprovantesNaoFiscais) CarregaComprovantesNaoFiscais();
    if (!fpComprovantesNaoFiscais) return;
    if (fsBaseTotalDiaNaoFiscal == 99) fsBaseTotalDiaNaoFiscal = SondaBase("TotalDiaNaoFiscal[");
    int p = 0;
    for (auto& c : *fpComprovantesNaoFiscais) {
        // No entry is set apart here, so the index is simply position plus base, and the total and
        // the counter share it. With a base of 0, the third receipt type reads
        // "TotalDiaNaoFiscal[02]" and "CON[02]".
        const std::string i = Zeros(p + fsBaseTotalDiaNaoFiscal, 2);
        c->Total = LeRegistradorMoeda("TotalDiaNaoFiscal[" + i + "]");
        c->Contador = LeRegistradorInteiro("CON[" + i + "]");
        ++p;
    }
}

namespace {

// A position as a number; Padrao when empty or not a number.
int Posicao(const std::string& Texto, int Padrao) { return rtl::StrToIntDef(rtl::Trim(Texto), Padrao); }

}  // namespace

void TBrioECFFiscNET::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao_) {
    // Anything other than S, in either case, is programmed as 'T'.
    const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(Tipo))) == 'S' ? 'S' : 'T';
    Envia("DefineAliquota", [&](TBrioECFFiscNETComando& c) {
        c.AddParamBool("AliquotaICMS", t == 'T');
        // An empty or non-numeric position is sent as -1, whereas ProgramaFormaPagamento and
        // ProgramaRelatorioGerencial leave the parameter out.
        c.AddParamInteger("CodAliquotaProgramavel", Posicao(Posicao_, -1));
        c.AddParamString("DescricaoAliquota", std::string(t == 'T' ? "ICMS: " : "ISS: ") + rtl::FloatToStr(Aliquota) + "%");
        c.AddParamDouble("PercentualAliquota", Aliquota);
    });
    // The entry is added only to a table that is already loaded; a null one will be read whole
    // from the printer when needed. The code comes from the reply and not from Posicao_, which may
    // have been empty. The three methods below do the same.
    if (fpAliquotas) {
        auto a = std::make_unique<TBrioECFAliquota>();
        a->Indice = fsFiscNETResposta->Param("CodAliquotaProgramavel");
        a->Aliquota = Aliquota;
        a->SetTipo(t);
        fpAliquotas->Add(std::move(a));
    }
}

void TBrioECFFiscNET::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado,
                                             const std::string& Posicao_) {
    const int pos = Posicao(Posicao_, -1);
    Envia("DefineMeioPagamento", [&](TBrioECFFiscNETComando& c) {
        // Without a usable position the code is left out of the command, and the one the printer
        // reports back is stored further down.
        if (pos >= 0) c.AddParamInteger("CodMeioPagamentoProgram", pos);
        c.AddParamString("DescricaoMeioPagamento", rtl::LeftStr(Descricao, 80));
        c.AddParamString("NomeMeioPagamento", rtl::LeftStr(Descricao, 16));
        c.AddParamBool("PermiteVinculado", PermiteVinculado);
    });
    if (fpFormasPagamentos) {
        auto f = std::make_unique<TBrioECFFormaPagamento>();
        f->Indice = fsFiscNETResposta->Param("CodMeioPagamentoProgram");
        f->Descricao = Descricao;
        f->PermiteVinculado = PermiteVinculado;
        fpFormasPagamentos->Add(std::move(f));
    }
}

void TBrioECFFiscNET::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                   const std::string& Posicao_) {
    // Only the first character matters: '-', '0' or F in either case sends false. An empty Tipo
    // becomes a space and therefore sends true.
    const char t = Tipo.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(Tipo[0])));
    Envia("DefineNaoFiscal", [&](TBrioECFFiscNETComando& c) {
        c.AddParamInteger("CodNaoFiscal", Posicao(Posicao_, -1));
        c.AddParamString("DescricaoNaoFiscal", Descricao);
        c.AddParamString("NomeNaoFiscal", Descricao);
        c.AddParamBool("TipoNaoFiscal", !(t == '-' || t == '0' || t == 'F'));
    });
    if (fpComprovantesNaoFiscais) {
        auto n = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        n->Indice = fsFiscNETResposta->Param("CodNaoFiscal");
        n->Descricao = Descricao;
        fpComprovantesNaoFiscais->Add(std::move(n));
    }
}

void TBrioECFFiscNET::ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao_) {
    const int pos = Posicao(Posicao_, -1);
    Envia("DefineGerencial", [&](TBrioECFFiscNETComando& c) {
        if (pos >= 0) c.AddParamInteger("CodGerencial", pos);
        c.AddParamString("DescricaoGerencial", Descricao);
        c.AddParamString("NomeGerencial", Descricao);
    });
    if (fpRelatoriosGerenciais) {
        auto g = std::make_unique<TBrioECFRelatorioGerencial>();
        g->Indice = fsFiscNETResposta->Param("CodGerencial");
        g->Descricao = Descricao;
        fpRelatoriosGerenciais->Add(std::move(g));
    }
}

void TBrioECFFiscNET::LerTotaisRelatoriosGerenciais() {
    if (!fpRelatoriosGerenciais) CarregaRelatoriosGerenciais();
    if (!fpRelatoriosGerenciais) return;
    for (auto& g : *fpRelatoriosGerenciais) g->Contador = LeRegistradorInteiro("CER[" + g->Indice + "]");
}

// ---- Readings --------------------------------------------------------------------------------

void TBrioECFFiscNET::LeituraX() {
    Envia(
        "EmiteLeituraX",
        [&](TBrioECFFiscNETComando& c) {
            // "I" sends the report to paper. The readings that return text use "S" and then fetch
            // it through ColetaImpressao.
            c.AddParamString("Destino", "I");
            c.AddParamString("Operador", fsOperador);
        },
        30);
}

// Fetches a report that an earlier command with Destino "S" has produced, asking for pieces until
// an empty one arrives. The pieces are joined before cleaning because a control sequence or a row
// of dashes may be split between two of them.
void TBrioECFFiscNET::ColetaImpressao(rtl::TStringList& Linhas, int EsperaMS) {
    // The printer needs time to produce the first piece. Asking too soon could bring back an empty
    // one, which ends the loop and leaves Linhas empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(EsperaMS));
    Linhas.Clear();
    std::string texto;
    for (;;) {
        Envia("LeImpressao", [](TBrioECFFiscNETComando&) {});
        const std::string parte = fsFiscNETResposta->Param("TextoImpressao");
        if (parte.empty()) break;
        texto += parte;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Linhas.SetText(LimpaTextoImpressao(texto));
}

// The line width is measured from the text itself where possible: the first run of at least 40
// dashes is taken as a full-width rule, so 48 dashes give 48 columns. Without such a run fpColunas
// is used.
std::string TBrioECFFiscNET::LimpaTextoImpressao(const std::string& Texto) const {
    int largura = fpColunas;
    const size_t ini = Texto.find(std::string(40, '-'));
    if (ini != std::string::npos) {
        size_t fim = ini;
        while (fim < Texto.size() && Texto[fim] == '-') ++fim;
        largura = static_cast<int>(fim - ini);
    }
    // Longer sequences go first. If ESC E were removed before ESC E1, the "1" would stay behind as
    // printed text. A copy is sorted, so the member array keeps its order.
    std::array<std::string, 11> seqs = fsComandosImpressao;
    std::stable_sort(seqs.begin(), seqs.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string t = Texto;
    for (const auto& sq : seqs) t = rtl::StringReplace(t, sq, "", rtl::rfReplaceAll);
    return TBrioECF::AjustaLinhas(rtl::StringReplace(t, "\r\n", "\n", rtl::rfReplaceAll), largura, 0);
}

std::string TBrioECFFiscNET::CodigoDocumentos(TBrioECFTipoDocumentoSet Documentos) {
    // Empty text means no filter by type, which is also what an empty set produces. A set of docLX
    // and docCCD gives "1,12,13,14".
    if (Documentos.Contem(docTodos)) return {};
    std::string r;
    auto add = [&](TBrioECFTipoDocumento d, const char* codigos) {
        if (Documentos.Contem(d)) r += codigos;
    };
    add(docLX, "1,");
    add(docRZ, "2,");
    add(docCF, "3,");
    add(docCNF, "4,5,6,");
    // Codes 5 and 6 are already in the list when docCNF is chosen, so they are added one by one
    // only without it, which avoids duplicates.
    if (!Documentos.Contem(docCNF)) {
        add(docSuprimento, "5,");
        add(docSangria, "6,");
    }
    add(docCFCancelamento, "7,8,");
    add(docCNFCancelamento, "9,");
    add(docCupomAdicional, "10,");
    add(docLMF, "11,");
    add(docCCD, "12,13,14,");
    add(docRG, "15,");
    add(docEstornoPagto, "16,");
    add(docEstornoCCD, "17,");
    // Each piece ends in a comma, so the last one has to go.
    if (!r.empty()) r.pop_back();
    return r;
}

void TBrioECFFiscNET::LeituraXSerial(rtl::TStringList& Linhas) {
    Envia(
        "EmiteLeituraX",
        [&](TBrioECFFiscNETComando& c) {
            c.AddParamString("Destino", "S");
            c.AddParamString("Operador", fsOperador);
        },
        10);
    ColetaImpressao(Linhas, 500);
}

void TBrioECFFiscNET::EmiteLeituraMF(bool Serial, bool Simplificada, int TimeOut,
                                     const std::function<void(TBrioECFFiscNETComando&)>& Faixa) {
    // Parameters go in name order, as the printer lists them.
    Envia(
        "EmiteLeituraMF",
        [&](TBrioECFFiscNETComando& c) {
            // The range goes in first and the sort then settles its place, which depends on its
            // kind: DataFinal and DataInicial land before Destino, while ReducaoFinal and
            // ReducaoInicial land after Operador. Adding the parameters in a fixed order could not
            // serve both.
            Faixa(c);
            c.AddParamString("Destino", Serial ? "S" : "I");
            c.AddParamBool("LeituraSimplificada", Simplificada);
            c.AddParamString("Operador", fsOperador);
            c.Params().Sort();
        },
        TimeOut);
}

namespace {

auto FaixaReducoes(int De, int Ate) {
    // The bounds are captured by value because the returned function outlives this call's
    // parameters.
    return [=](TBrioECFFiscNETComando& c) {
        c.AddParamInteger("ReducaoFinal", Ate);
        c.AddParamInteger("ReducaoInicial", De);
    };
}

auto FaixaDatas(rtl::TDateTime De, rtl::TDateTime Ate) {
    return [=](TBrioECFFiscNETComando& c) {
        c.AddParamDateTime("DataFinal", Ate, 'D');
        c.AddParamDateTime("DataInicial", De, 'D');
    };
}

}  // namespace

void TBrioECFFiscNET::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    // The timeout grows with the range, one unit for each reduction on top of 30: reductions 100
    // to 150 allow 80. The versions by date add one unit per day in the same way.
    EmiteLeituraMF(false, Simplificada, ReducaoFinal - ReducaoInicial + 30, FaixaReducoes(ReducaoInicial, ReducaoFinal));
}

void TBrioECFFiscNET::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    EmiteLeituraMF(false, Simplificada, rtl::DaysBetween(DataInicial, DataFinal) + 30,
                   FaixaDatas(DataInicial, DataFinal));
}

void TBrioECFFiscNET::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                                 bool Simplificada) {
    EmiteLeituraMF(true, Simplificada, ReducaoFinal - ReducaoInicial + 30, FaixaReducoes(ReducaoInicial, ReducaoFinal));
    ColetaImpressao(Linhas, 500);
}

void TBrioECFFiscNET::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                 rtl::TStringList& Linhas, bool Simplificada) {
    EmiteLeituraMF(true, Simplificada, rtl::DaysBetween(DataInicial, DataFinal) + 30,
                   FaixaDatas(DataInicial, DataFinal));
    ColetaImpressao(Linhas, 500);
}

void TBrioECFFiscNET::LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                       TBrioECFTipoDocumentoSet Documentos) {
    // The type filter is worked out once, before the command is built. As with the fiscal memory,
    // the timeout follows the range: COO 100 to 160 allows 65.
    const std::string tipos = CodigoDocumentos(Documentos);
    Envia(
        "EmiteLeituraFitaDetalhe",
        [&](TBrioECFFiscNETComando& c) {
            c.AddParamInteger("COOFinal", COOFinal);
            c.AddParamInteger("COOInicial", COOInicial);
            c.AddParamString("Destino", "S");
            c.AddParamString("TipoDocumento", tipos);
        },
        COOFinal - COOInicial + 5);
    ColetaImpressao(Linhas, 400);
}

void TBrioECFFiscNET::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                       rtl::TStringList& Linhas, TBrioECFTipoDocumentoSet Documentos) {
    const std::string tipos = CodigoDocumentos(Documentos);
    Envia(
        "EmiteLeituraFitaDetalhe",
        [&](TBrioECFFiscNETComando& c) {
            c.AddParamDateTime("DataFinal", DataFinal, 'D');
            c.AddParamDateTime("DataInicial", DataInicial, 'D');
            c.AddParamString("Destino", "S");
            c.AddParamString("TipoDocumento", tipos);
        },
        rtl::DaysBetween(DataInicial, DataFinal) + 5);
    ColetaImpressao(Linhas, 500);
}

void TBrioECFFiscNET::ReducaoZ(rtl::TDateTime DataHora) {
    // DataHora of 0 means no time was given, and the Hora parameter is then left out.
    auto emite = [&](bool comHora) {
        Envia(
            "EmiteReducaoZ",
            [&](TBrioECFFiscNETComando& c) {
                if (comHora) c.AddParamDateTime("Hora", DataHora, 'T');
                c.AddParamString("Operador", fsOperador);
            },
            900);
    };
    try {
        emite(DataHora != 0);
    } catch (const EBrioECFErro& e) {
        // Error 8092 leads to a second attempt without the time. When no time was sent in the
        // first place, that attempt would repeat the same command, so the error is passed on
        // instead.
        if (DataHora == 0 || !Contem(e.what(), "8092")) throw;
        emite(false);
    }
}

rtl::TDateTime TBrioECFFiscNET::LeDataHora(const std::string& NomeData, const std::string& NomeHora,
                                           bool HoraOpcional11000) {
    Envia("LeData", [&](TBrioECFFiscNETComando& c) { c.AddParamString("NomeData", NomeData); });
    // The date is copied out before LeHora is sent, because that reply overwrites the shared
    // response. The offsets 0, 3 and 6 expect the form dd/mm/yyyy; the time further down is cut
    // the same way from hh:mm:ss.
    const std::string v = fsFiscNETResposta->Param("ValorData");
    rtl::TDateTime d = rtl::EncodeDate(rtl::StrToIntDef(v.substr(6, 4), 0), rtl::StrToIntDef(v.substr(3, 2), 0),
                                       rtl::StrToIntDef(v.substr(0, 2), 0));
    try {
        Envia("LeHora", [&](TBrioECFFiscNETComando& c) { c.AddParamString("NomeHora", NomeHora); });
    } catch (const EBrioECFErro& e) {
        // Two separate fallbacks. For a past reduction, error 11000 returns the date alone, at
        // midnight. For the current clock, version "01.00.01" gets the printer's date with the
        // time of day taken from the host computer.
        if (HoraOpcional11000 && Contem(e.what(), "11000")) return d;
        if (!HoraOpcional11000 && fsNumVersao == "01.00.01") return d + (rtl::Now() - rtl::DateOf(rtl::Now()));
        throw;
    }
    const std::string h = fsFiscNETResposta->Param("ValorHora");
    return d + rtl::EncodeTime(rtl::StrToIntDef(h.substr(0, 2), 0), rtl::StrToIntDef(h.substr(3, 2), 0),
                               rtl::StrToIntDef(h.substr(6, 2), 0), 0);
}

rtl::TDateTime TBrioECFFiscNET::DataHora() { return LeDataHora("Data", "Hora", false); }

rtl::TDateTime TBrioECFFiscNET::DataMovimento() {
    auto indicador = [&](const char* Nome) {
        Envia("LeIndicador", [&](TBrioECFFiscNETComando& c) { c.AddParamString("NomeIndicador", Nome); });
        return fsFiscNETResposta->Param("ValorTextoIndicador");
    };
    // Both indicators are read before the date is requested. If either is "1" the movement date is
    // the day's opening date, otherwise it is the printer's current date.
    const bool aberto = indicador("DiaAberto") == "1";
    const bool fechado = indicador("DiaFechado") == "1";
    Envia("LeData", [&](TBrioECFFiscNETComando& c) {
        c.AddParamString("NomeData", aberto || fechado ? "DataAbertura" : "Data");
    });
    const std::string v = fsFiscNETResposta->Param("ValorData");
    return rtl::EncodeDate(rtl::StrToIntDef(v.substr(6, 4), 0), rtl::StrToIntDef(v.substr(3, 2), 0),
                           rtl::StrToIntDef(v.substr(0, 2), 0));
}

rtl::TDateTime TBrioECFFiscNET::DataHoraUltimaReducaoZ() {
    // NumCRZ is zero-padded text, while the register index has to be a plain number: "000042"
    // becomes 42 and the name "DataReducao[42]".
    const std::string n = std::to_string(rtl::StrToIntDef(rtl::Trim(fpOwner->ComponenteECF()->NumCRZ()), 0));
    return LeDataHora("DataReducao[" + n + "]", "HoraReducao[" + n + "]", true);
}

namespace {

// Characters De (1-based) to De + N - 1; shorter at the end of the text.
std::string Campo(const std::string& d, size_t De, size_t N) { return De - 1 < d.size() ? d.substr(De - 1, N) : ""; }

// Digits with 2 implied decimals; Padrao when not a number.
double Centavos(const std::string& d, size_t De, size_t N, double Padrao) {
    // Amounts are digits without a separator: "00000000012345" is 123.45. A blank or non-numeric
    // field gives Padrao, so a caller that passes -1 can tell a missing amount from a real zero.
    int64_t v = 0;
    const std::string c = rtl::Trim(Campo(d, De, N));
    if (c.empty() || !rtl::TryStrToInt64(c, v)) return Padrao;
    return rtl::RoundTo(static_cast<double>(v) / 100.0, -2);
}

// ddmmyy; 0 when not a date.
rtl::TDateTime DataDDMMYY(const std::string& s) {
    // The two-digit year is taken as 2000 or later. Text that is too short, not numeric or not a
    // real date gives 0.
    int dd = 0, mm = 0, yy = 0;
    if (s.size() < 6 || !rtl::TryStrToInt(s.substr(0, 2), dd) || !rtl::TryStrToInt(s.substr(2, 2), mm) ||
        !rtl::TryStrToInt(s.substr(4, 2), yy))
        return 0;
    rtl::TDateTime r = 0;
    return rtl::TryEncodeDate(2000 + yy, mm, dd, r) ? r : 0;
}

}  // namespace

std::string TBrioECFFiscNET::DadosUltimaReducaoZ() {
    // The record is filled in two stages: first from individual registers, then from one long text
    // whose fields sit at fixed positions. Where both supply a value, the later assignment wins.
    PreencheIdentificacaoDadosRZ();
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    TBrioECFAliquotas& aliquotas = Aliquotas();
    TBrioECFComprovantesNaoFiscais& cnfs = ComprovantesNaoFiscais();
    TBrioECFComponenteBase* comp = fpOwner->ComponenteECF();
    int crz = -1, cro = -1;
    rtl::TDateTime emissao = 0;
    double vendaBruta = -1;
    // Each of these four reads may fail without stopping the rest. A failed one leaves its marker,
    // -1 or 0, and the long text below is still decoded.
    try { crz = rtl::StrToIntDef(comp->NumCRZ(), -1); } catch (const std::exception&) {}
    try { cro = rtl::StrToIntDef(comp->NumCRO(), -1); } catch (const std::exception&) {}
    try { emissao = DataHoraUltimaReducaoZ(); } catch (const std::exception&) {}
    try { vendaBruta = LeRegistradorMoeda("VendaBrutaReducao[" + std::to_string(crz) + "]"); }
    catch (const std::exception&) {}

    const std::string d = LeRegistradorTexto("DadosUltimaReducaoZ");
    rz.DataHoraEmissao = emissao;
    rz.CRO = cro;
    rz.CRZ = crz;
    rz.ValorVendaBruta = vendaBruta;
    // Each rate is copied before its total is set, so the record can hold figures of the last
    // reduction without altering the totals in the shared rate table.
    auto copia = [&](int q, double total) {
        auto a = std::make_unique<TBrioECFAliquota>();
        a->Assign(*aliquotas[q]);
        a->Total = total;
        rz.AdicionaAliquota(std::move(a));
    };
    // The text comes in two layouts, told apart by length: exactly 468 characters after trimming
    // selects this one, anything else the one below. Positions in both count from 1, as Campo
    // expects.
    if (rtl::Trim(d).size() == 468) {
        int coo = -1;
        rz.COO = rtl::TryStrToInt(rtl::Trim(Campo(d, 451, 6)), coo) ? coo : -1;
        const rtl::TDateTime data = DataDDMMYY(Campo(d, 463, 6));
        // In this layout both dates come from the text, so the emission time read earlier is
        // replaced by a date alone.
        rz.DataHoraEmissao = data;
        rz.SetDataDoMovimento(data);
        rz.ValorGrandeTotal = Centavos(d, 3, 18, -1);
        rz.AcrescimoICMS = Centavos(d, 63, 14, -1);
        rz.ValorVendaBruta = Centavos(d, 77, 14, -1);
        rz.CancelamentoICMS = Centavos(d, 21, 14, -1);
        rz.DescontoICMS = Centavos(d, 35, 14, -1);
        rz.SubstituicaoTributariaICMS = Centavos(d, 395, 14, -1);
        rz.IsentoICMS = Centavos(d, 409, 14, -1);
        rz.NaoTributadoICMS = Centavos(d, 423, 14, -1);
        rz.VendaLiquida = rz.ValorVendaBruta - rz.DescontoICMS - rz.CancelamentoICMS;
        rz.TotalISSQN = 0;
        // Totals are 14 digits wide and follow the order of the rate table: the third rate, q = 2,
        // starts at 155 + 28 = 183.
        for (int q = 0; q < aliquotas.Count(); ++q) copia(q, Centavos(d, 155 + 14 * static_cast<size_t>(q), 14, 0));
    } else {
        rz.ValorGrandeTotal = Centavos(d, 3, 18, -1);
        rz.CancelamentoICMS = Centavos(d, 21, 14, -0.01);
        rz.DescontoICMS = Centavos(d, 35, 14, -1);
        for (int q = 0; q < aliquotas.Count(); ++q) {
            // This layout places totals by the printer's code and not by list order: a rate with
            // code 3 starts at 113 + 42 = 155, wherever it stands in the list. A negative code is
            // treated as 0 so that the position cannot fall before the block.
            int k = q;
            rtl::TryStrToInt(rtl::Trim(aliquotas[q]->Indice), k);
            copia(q, Centavos(d, 113 + 14 * static_cast<size_t>(std::max(k, 0)), 14, 0));
        }
        rz.SubstituicaoTributariaICMS = Centavos(d, 337, 14, -1);
        rz.IsentoICMS = Centavos(d, 351, 14, -1);
        rz.NaoTributadoICMS = Centavos(d, 365, 14, -1);
        // The layout has nine slots. Nine totals of 14 digits fill 407 to 532, the four-digit
        // counters start at 533, and nine of those end just before 569, where the COO is read. A
        // tenth entry would read its total from the counters.
        for (int q = 0; q < cnfs.Count() && q < 9; ++q) {
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Assign(*cnfs[q]);
            c->Total = Centavos(d, 407 + 14 * static_cast<size_t>(q), 14, 0);
            c->Contador = rtl::StrToIntDef(rtl::Trim(Campo(d, 533 + 4 * static_cast<size_t>(q), 4)), 0);
            rz.TotalizadoresNaoFiscais().Add(std::move(c));
        }
        // The tail of the text may be absent. Each trailing field is assigned only when the text
        // is long enough, and otherwise the record keeps what it had.
        if (d.size() > 569) rz.COO = rtl::StrToIntDef(rtl::Trim(Campo(d, 569, 6)), 0);
        if (d.size() > 587) rz.SetDataDoMovimento(DataDDMMYY(Campo(d, 583, 6)));
        if (d.size() > 589) rz.AcrescimoICMS = Centavos(d, 589, 14, -1);
    }
    // The derived values are worked out last, once the fields from either layout are in place, and
    // before the report text is built.
    rz.CalculaValoresVirtuais();
    return rz.MontaDadosReducaoZ();
}

// ---- Fiscal coupon ---------------------------------------------------------------------------

TBrioECFAliquota* TBrioECFFiscNET::AchaICMSAliquota(std::string& AliquotaICMS) {
    // AliquotaICMS is rewritten below, so the original is kept for the error message.
    const std::string recebido = AliquotaICMS;
    if (!AliquotaICMS.empty() && (AliquotaICMS[0] == 'T' || AliquotaICMS[0] == 't')) {
        int n = 0;
        // Up to two characters after the T form the number, and leading zeros are dropped so that
        // "T03" becomes "T3" before the base class searches. The test on the first character
        // rejects signed text such as "T-1", which the number conversion alone would accept.
        const std::string dig = AliquotaICMS.substr(1, 2);
        if (!rtl::TryStrToInt(dig, n) || dig.empty() || dig[0] < '0' || dig[0] > '9')
            throw EBrioECFCMDInvalido("Aliquota inválida: " + recebido);
        AliquotaICMS = "T" + std::to_string(n);
    }
    TBrioECFAliquota* a = TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
    const std::string t = rtl::UpperCase(AliquotaICMS);
    if (!a) {
        // With no matching rate, the prefix selects a fixed negative code, returned through
        // AliquotaICMS while the result stays null. The two-letter prefixes are tested first
        // because "FS" also starts with "F". Other text is left as it was, and VendeItem rejects
        // it if it is not a number.
        if (t.rfind("FS", 0) == 0) AliquotaICMS = "-11";
        else if (t.rfind("IS", 0) == 0) AliquotaICMS = "-12";
        else if (t.rfind("NS", 0) == 0) AliquotaICMS = "-13";
        else if (t.rfind("F", 0) == 0) AliquotaICMS = "-2";
        else if (t.rfind("I", 0) == 0) AliquotaICMS = "-3";
        else if (t.rfind("N", 0) == 0) AliquotaICMS = "-4";
    }
    return a;
}

void TBrioECFFiscNET::EnviaConsumidor(TBrioECFFiscNETComando& c, const std::string& Doc, const std::string& Nome,
                                      const std::string& Endereco) {
    // The document is sent even when empty, while name and address go only when filled. The
    // lengths are cut to 29, 30 and 80 characters.
    c.AddParamString("IdConsumidor", Doc.substr(0, 29));
    if (!Nome.empty()) c.AddParamString("NomeConsumidor", rtl::LeftStr(Nome, 30));
    if (!Endereco.empty()) c.AddParamString("EnderecoConsumidor", rtl::LeftStr(Endereco, 80));
}

void TBrioECFFiscNET::AbreCupom() {
    Envia(
        "AbreCupomFiscal",
        [&](TBrioECFFiscNETComando& c) {
            EnviaConsumidor(c, fpConsumidor->Documento(), fpConsumidor->Nome(), fpConsumidor->Endereco());
        },
        10);
    // Marks the customer as already identified, so FechaCupom does not send the same data again. A
    // refused opening throws before this point and leaves the mark unset.
    fpConsumidor->SetEnviado(true);
    fsEmPagamento = false;
}

void TBrioECFFiscNET::VendeItem(const std::string& Codigo, const std::string& Descricao,
                                const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                                double ValorDescontoAcrescimo, const std::string& Unidade,
                                const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                int CodDepartamento) {
    // The unit always goes out as exactly two characters: "UNID" becomes "UN", and "L" gains a
    // trailing space.
    std::string unidade = Unidade.substr(0, 2);
    unidade.resize(2, ' ');
    int aliquota = 0;
    // The rate must already be a numeric printer code, either from the table or one of the
    // negative codes that AchaICMSAliquota assigns. This is checked before anything is sent.
    if (!rtl::TryStrToInt(rtl::Trim(AliquotaECF), aliquota))
        throw EBrioECFCMDInvalido("Aliquota Inválida: " + AliquotaECF);

    // Each retry sells the whole item again without a department; "8031" is retried once only.
    bool semDepartamento = CodDepartamento == -1;
    bool repetiu8031 = false;
    int pedido = CodDepartamento;
    for (;;) {
        int departamento = pedido;
        // Without a department, department 1 is sent when fpArredondaItemMFD is on and the printer
        // does not round. Arredonda may itself send a command, which refills the shared command
        // object, so it has to run before the item's name and parameters are set.
        if (semDepartamento && fpArredondaItemMFD && !Arredonda()) departamento = 1;
        try {
            const std::string nome = fsComandoVendeItem.empty() ? std::string("VendeItem") : fsComandoVendeItem;
            fsFiscNETComando->SetNomeComando(nome);
            TBrioECFFiscNETComando& c = *fsFiscNETComando;
            if (departamento != -1) c.AddParamInteger("CodDepartamento", departamento);
            c.AddParamInteger("CodAliquota", aliquota);
            c.AddParamString("CodProduto", Codigo.substr(0, 48));
            c.AddParamString("NomeProduto", Descricao.substr(0, 200));
            c.AddParamDouble("PrecoUnitario", ValorUnitario);
            c.AddParamDouble("Quantidade", Qtd);
            // An empty unit still goes out, as an empty value.
            const std::string u = fiscnet::EscapaTexto(unidade);
            c.Params().Add("Unidade=\"" + u + "\"");
            // The empty text makes EnviaComando_ECF send the command object as it was filled
            // above.
            EnviaComando(std::string());
            break;
        } catch (const EBrioECFErro& e) {
            const std::string msg = e.what();
            // Turning fpArredondaItemMFD off keeps the retry from sending department 1 again. It
            // stays off, so later items skip that attempt too.
            if (Contem(msg, "8031") && semDepartamento && !repetiu8031) {
                repetiu8031 = true;
                fpArredondaItemMFD = false;
            } else if (Contem(msg, "ComandoInexistente") && fsComandoVendeItem.empty()) {
                // The printer does not know "VendeItem", so the other name is tried and kept for
                // later items until Ativar clears it. The empty test lets this switch happen once;
                // a second refusal is thrown.
                fsComandoVendeItem = "VendaDeItem";
            } else {
                throw;
            }
            pedido = -1;
            semDepartamento = true;
        }
    }
    // The adjustment is a separate command, sent after the item has been accepted, so if it fails
    // the item remains sold without it.
    if (ValorDescontoAcrescimo > 0)
        DescontoAcrescimoItemAnterior(ValorDescontoAcrescimo, DescontoAcrescimo, TipoDescontoAcrescimo, 0);
    fsEmPagamento = false;
}

void TBrioECFFiscNET::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                                    const std::string& TipoDescontoAcrescimo, int NumItem) {
    // One command serves both directions, with a discount sent as a negative amount: 5 with "D"
    // and "%" becomes ValorPercentual -5. NumItem 0 leaves the item number out, as VendeItem does
    // for the item it has just sold.
    const double valor = DescontoAcrescimo == "D" ? -ValorDescontoAcrescimo : ValorDescontoAcrescimo;
    Envia("AcresceItemFiscal", [&](TBrioECFFiscNETComando& c) {
        c.AddParamBool("Cancelar", false);
        if (NumItem > 0) c.AddParamInteger("NumItem", NumItem);
        c.AddParamDouble(TipoDescontoAcrescimo == "%" ? "ValorPercentual" : "ValorAcrescimo", valor);
    });
}

void TBrioECFFiscNET::CancelaDescontoAcrescimoItem(int NumItem, const std::string&) {
    Envia("AcresceItemFiscal", [&](TBrioECFFiscNETComando& c) {
        c.AddParamBool("Cancelar", true);
        if (NumItem > 0) c.AddParamInteger("NumItem", NumItem);
    });
}

void TBrioECFFiscNET::CancelaItemVendido(int NumItem) {
    Envia("CancelaItemFiscal", [&](TBrioECFFiscNETComando& c) { c.AddParamInteger("NumItem", NumItem); });
}

void TBrioECFFiscNET::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // The flag is set even when there is no adjustment and nothing is sent, since it is what makes
    // Estado report payment instead of sale.
    fsEmPagamento = true;
    if (DescontoAcrescimo == 0) return;
    Envia("AcresceSubtotal", [&](TBrioECFFiscNETComando& c) {
        c.AddParamBool("Cancelar", false);
        c.AddParamDouble("ValorAcrescimo", DescontoAcrescimo);
    });
}

void TBrioECFFiscNET::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                      bool, int) {
    // Converted before the command is started, so a code that is not a number raises the
    // conversion error with nothing sent.
    const int codigo = Inteiro(CodFormaPagto);
    Envia("PagaCupom", [&](TBrioECFFiscNETComando& c) {
        c.AddParamInteger("CodMeioPagamento", codigo);
        c.AddParamString("TextoAdicional", Observacao);
        c.AddParamDouble("Valor", Valor);
    });
}

void TBrioECFFiscNET::EncerraDocumento() {
    Envia("EncerraDocumento", [&](TBrioECFFiscNETComando& c) { c.AddParamString("Operador", fsOperador); }, 5);
}

void TBrioECFFiscNET::FechaCupom(const std::string& Observacao, int) {
    std::string obs = Observacao;
    // The stored text goes in front of the message unless the caller has already included it. Only
    // this combined text is wrapped and limited to fpNumMaxLinhasRodape; otherwise the message is
    // sent as received.
    if (!fsPAF.empty() && !Contem(obs, fsPAF.c_str())) {
        obs = obs.empty() ? fsPAF : fsPAF + "\n" + obs;
        obs = TBrioECF::AjustaLinhas(obs, fpColunas, fpNumMaxLinhasRodape);
    }
    if (!obs.empty()) Envia("ImprimeTexto", [&](TBrioECFFiscNETComando& c) { c.AddParamString("TextoLivre", obs); });
    // Second chance to identify the customer when AbreCupom did not. A refusal is ignored so that
    // the coupon can still be closed.
    if (!fpConsumidor->Enviado()) {
        try {
            Envia("IdentificaConsumidor", [&](TBrioECFFiscNETComando& c) {
                EnviaConsumidor(c, fpConsumidor->Documento(), fpConsumidor->Nome(), fpConsumidor->Endereco());
            });
            fpConsumidor->SetEnviado(true);
        } catch (const std::exception&) {
        }
    }
    EncerraDocumento();
    fsEmPagamento = false;
}

void TBrioECFFiscNET::CancelaCupom(int) {
    auto cancela = [&] {
        Envia("CancelaCupom", [&](TBrioECFFiscNETComando& c) { c.AddParamString("Operador", fsOperador); }, 30);
    };
    std::string erro;
    try {
        cancela();
    } catch (const std::exception& e) {
        erro = e.what();
    }
    // Errors 8000 and 8086 are answered by reversing credit or debit receipts, starting at the
    // latest COO, and cancelling again after each. With receipts 120 and 119 on top of the coupon,
    // 120 is reversed and the cancel is refused, then 119 is reversed and the cancel succeeds. An
    // error with neither code leaves the loop and is thrown.
    if (!erro.empty()) {
        int coo = rtl::StrToIntDef(NumCupom(), 0);
        // Each round reverses one receipt; the COO counts down, so the loop ends.
        while ((Contem(erro, "8000") || Contem(erro, "8086")) && coo > 0) {
            erro.clear();
            try {
                Envia("EstornaCreditoDebito", [&](TBrioECFFiscNETComando& c) { c.AddParamInteger("COO", coo); });
                --coo;
                EncerraDocumento();
                cancela();
            } catch (const std::exception& e) {
                erro = e.what();
            }
        }
        if (!erro.empty()) throw EBrioECFErro(erro);
    }
    fsEmPagamento = false;
    // Closes a report that is still open; in other states it sends nothing beyond the state query.
    FechaRelatorio();
}

void TBrioECFFiscNET::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    // The MD5 goes on the first line and the program name on the next. Trimming removes the line
    // break that an empty MD5 would leave in front. The stored copy is what FechaCupom later
    // prints.
    fsPAF = rtl::Trim(MD5 + "\n" + NomeVersao);
    Envia("EscreveTexto", [&](TBrioECFFiscNETComando& c) {
        c.AddParamString("NomeTexto", "TextoLivre");
        c.AddParamString("ValorTexto", fsPAF);
    });
}

// ---- Non-fiscal receipts ---------------------------------------------------------------------

void TBrioECFFiscNET::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome,
                                    const std::string& Endereco) {
    Envia("AbreCupomNaoFiscal", [&](TBrioECFFiscNETComando& c) { EnviaConsumidor(c, CPF_CNPJ, Nome, Endereco); },
          5);
}

void TBrioECFFiscNET::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    const int codigo = Inteiro(CodCNF);
    Envia(
        "EmiteItemNaoFiscal",
        [&](TBrioECFFiscNETComando& c) {
            c.AddParamInteger("CodNaoFiscal", codigo);
            c.AddParamDouble("Valor", Valor);
        },
        5);
}

void TBrioECFFiscNET::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                        const std::string& Obs, int) {
    TBrioECFComponenteBase* c = fpOwner->ComponenteECF();
    // A refused opening leaves nothing to cancel: cancelling here would hit the last fiscal coupon.
    c->AbreNaoFiscal({}, {}, {});
    try {
        c->RegistraItemNaoFiscal(CodCNF, Valor, {});
        // A refused subtotal or payment does not end the receipt; closing is still attempted. If
        // closing fails with the message text it is tried once more without it, and a second
        // failure leads to the cancellation below.
        try {
            c->SubtotalizaNaoFiscal(0, {});
            c->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
        } catch (const std::exception&) {
        }
        try {
            c->FechaNaoFiscal(Obs, 0);
        } catch (const std::exception&) {
            c->FechaNaoFiscal({}, 0);
        }
    } catch (...) {
        // A failed cancellation is swallowed so that the caller receives the original error, which
        // the bare throw passes on.
        try {
            c->CancelaNaoFiscal();
        } catch (const std::exception&) {
        }
        throw;
    }
}

int TBrioECFFiscNET::EstornaCCD(bool Todos) {
    if (TipoUltimoDocumento() != docCCD) return 0;
    int coo = rtl::StrToIntDef(NumCupom(), 0);
    int n = 0;
    do {
        try {
            Envia("EstornaCreditoDebito", [&](TBrioECFFiscNETComando& c) { c.AddParamInteger("COO", coo); });
            EncerraDocumento();
        } catch (const EBrioECFErro& e) {
            if (Contem(e.what(), "ErroCMDCOOInvalido")) break;
            throw;
        }
        --coo;
        ++n;
    } while (Todos && coo > 0);
    return n;
}

// ---- Reports and printer controls ------------------------------------------------------------

void TBrioECFFiscNET::AbreRelatorioGerencial(int Indice) {
    // Report 0 is defined on the spot when it cannot be read, so it can be opened on a printer
    // where nobody has programmed it. Other indexes must already exist.
    if (Indice == 0) {
        try {
            Envia("LeGerencial", [](TBrioECFFiscNETComando& c) { c.AddParamInteger("CodGerencial", 0); });
        } catch (const std::exception&) {
            Envia("DefineGerencial", [](TBrioECFFiscNETComando& c) {
                c.AddParamInteger("CodGerencial", 0);
                c.AddParamString("DescricaoGerencial", "Relatorio Gerencial");
                c.AddParamString("NomeGerencial", "Relatorio Gerencial");
            });
        }
    }
    Envia("AbreGerencial", [&](TBrioECFFiscNETComando& c) { c.AddParamInteger("CodGerencial", Indice); }, 5);
}

void TBrioECFFiscNET::LinhaRelatorioGerencial(const std::string& Linha, int) {
    const int colunas = fpColunas > 0 ? fpColunas : 48;
    std::string resto =
        TBrioECF::AjustaLinhas(rtl::StringReplace(Linha, "\r\n", "\n", rtl::rfReplaceAll), colunas, 0);
    while (!resto.empty()) {
        size_t n = resto.size();
        // Text goes out in blocks of at most 492 characters, cut after the last line feed that
        // fits so that no line is split. With 600 characters left and that line feed at offset
        // 480, the block takes 481.
        if (n > 492) {
            const size_t lf = resto.substr(0, 492).rfind('\n');
            n = lf == std::string::npos ? 0 : lf + 1;
        }
        // No line feed in reach leaves n at 0, which would never shorten the text, so one line's
        // width is sent instead.
        if (n == 0) n = static_cast<size_t>(colunas);
        n = std::min(n, resto.size());
        const std::string bloco = resto.substr(0, n);
        // The timeout follows the number of lines, one unit for every four: 20 line feeds give 5.
        // From 16 upwards the result passes 3 and fsAguardaImpressao is switched on.
        const int tempo = static_cast<int>(std::count(bloco.begin(), bloco.end(), '\n')) / 4;
        fsAguardaImpressao = tempo > 3;
        Envia("ImprimeTexto", [&](TBrioECFFiscNETComando& c) { c.AddParamString("TextoLivre", bloco); }, tempo);
        // When a block was cut at exactly one line's width and a line feed comes next, that line
        // feed is dropped so that it does not open the next block as a line of its own.
        if (n == static_cast<size_t>(colunas) && bloco.back() != '\n' && n < resto.size() && resto[n] == '\n') ++n;
        resto.erase(0, n);
    }
}

void TBrioECFFiscNET::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                         const std::string&, double Valor) {
    // The payment form must be in the table; the check comes before the command, so an unknown
    // code sends no opening.
    if (!AchaFPGIndice(CodFormaPagto))
        throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
    Envia(
        "AbreCreditoDebito",
        [&](TBrioECFFiscNETComando& c) {
            c.AddParamInteger("CodMeioPagamento", rtl::StrToIntDef(rtl::Trim(CodFormaPagto), 0));
            c.AddParamInteger("COO", rtl::StrToIntDef(rtl::Trim(COO), 0));
            c.AddParamDouble("Valor", Valor);
        },
        5);
}

void TBrioECFFiscNET::LinhaCupomVinculado(const std::string& Linha) { LinhaRelatorioGerencial(Linha, 0); }

void TBrioECFFiscNET::FechaRelatorio() {
    // Nothing is closed unless the printer reports an open report, which lets CancelaCupom call
    // this without checking.
    if (Estado() == estRelatorio) EncerraDocumento();
}

void TBrioECFFiscNET::PulaLinhas(int NumLinhas) {
    // Zero stands for the configured gap between coupons. Each line counts as 30 units of paper
    // feed, so 3 lines send 90.
    const int n = NumLinhas == 0 ? fsLinhasEntreCupons : NumLinhas;
    Envia("AvancaPapel", [&](TBrioECFFiscNETComando& c) { c.AddParamInteger("Avanco", n * 30); });
}

void TBrioECFFiscNET::CortaPapel(bool CorteParcial) {
    Envia("CortaPapel", [&](TBrioECFFiscNETComando& c) { c.AddParamInteger("TipoCorte", CorteParcial ? 1 : 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void TBrioECFFiscNET::AbreGaveta() { Envia("AbreGaveta", [](TBrioECFFiscNETComando&) {}); }

// Switches to the opposite of the setting the printer reports, so it needs that reading to succeed
// first.
void TBrioECFFiscNET::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }

void TBrioECFFiscNET::MudaHorarioVerao(bool EHorarioVerao) {
    Envia("AcertaHorarioVerao",
          [&](TBrioECFFiscNETComando& c) { c.AddParamInteger("EntradaHV", EHorarioVerao ? 1 : 0); });
}

void TBrioECFFiscNET::ImprimeCheque(const std::string&, double, const std::string&, const std::string&,
                                    rtl::TDateTime, const std::string&) {}

void TBrioECFFiscNET::CancelaImpressaoCheque() { Envia("ChancelaCheque", [](TBrioECFFiscNETComando&) {}); }

std::string TBrioECFFiscNET::LeituraCMC7() {
    fsAguardaImpressao = true;
    Envia("LeTexto", [](TBrioECFFiscNETComando& c) { c.AddParamString("NomeTexto", "CMC7Documento"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return fsFiscNETResposta->Param("ValorTexto");
}

void TBrioECFFiscNET::CorrigeEstadoErro(bool Reducao) {
    TBrioECFClass::CorrigeEstadoErro(Reducao);
    // This is a best-effort recovery: Estado itself throws when the printer does not answer, and
    // that failure is swallowed like a refused restart. A caller has to check the state again to
    // know whether it worked.
    try {
        if (Estado() != estLivre) {
            Envia("ReinicializaEquipamento", [](TBrioECFFiscNETComando&) {});
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    } catch (const std::exception&) {
    }
}

std::string TBrioECFFiscNET::TraduzirTag(const std::string& ATag) {
    // The same backwards lookup as in Ativar, with a shorter list. Listed models take ESC ! with a
    // mode byte, the others separate on and off codes.
    const bool lista =
        !fsModeloECF.empty() && Contem("3202DT|X5|ELGIN FIT|ELGIN K|URANO/1FIT LOGGER", fsModeloECF.c_str());
    const std::string esc(1, '\x1b');
    if (ATag == "<e>") return lista ? esc + "! " : std::string("\x0e");
    // The zero byte is added as a counted string because a plain literal would end at it. On the
    // listed models both closing tags send this same zero mode, so closing one style also ends the
    // other.
    if (ATag == "</e>") return lista ? esc + "!" + std::string(1, '\0') : std::string();
    if (ATag == "<n>") return lista ? esc + "!\x08" : esc + "E";
    if (ATag == "</n>") return lista ? esc + "!" + std::string(1, '\0') : esc + "F";
    return {};
}

std::string TBrioECFFiscNET::MontaCodBarras(int Simbologia, const std::string& Codigo) {
    const TBrioECFConfigBarras* cfg = ConfigBarras();
    const std::string gs(1, '\x1d');
    std::string r;
    if (cfg && cfg->MostrarCodigo)
        r = gs + "H\x02" + gs + "f" + std::string(1, '\0');
    else
        r = gs + "H" + std::string(1, '\0');
    // The settings have to precede the GS k command that prints the bars. Height and line width
    // each travel as a single byte, so they are clamped first: a height of 300 is sent as 255. A
    // value of zero or less sends nothing and leaves the printer's current setting.
    if (cfg && cfg->Altura > 0) r += gs + "h" + std::string(1, static_cast<char>(std::clamp(cfg->Altura, 1, 255)));
    if (cfg && cfg->LarguraLinha > 0)
        r += gs + "w" + std::string(1, static_cast<char>(std::clamp(cfg->LarguraLinha, 2, 6)));
    // For these symbologies, 0 to 6, the data has no length prefix and ends at a zero byte, which
    // therefore must be appended.
    return r + gs + "k" + std::string(1, static_cast<char>(Simbologia)) + Codigo + std::string(1, '\0');
}

std::string TBrioECFFiscNET::TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) {
    static const struct {
        const char* Tag;
        int Simbologia;
    } barras[] = {{"<ean8>", 3}, {"<ean13>", 2}, {"<inter>", 5}, {"<code39>", 4}, {"<upca>", 0}, {"<codabar>", 6}};
    for (const auto& b : barras)
        if (ATag == b.Tag) return MontaCodBarras(b.Simbologia, Conteudo);
    // A block tag that is not in the table gives back its content unchanged, so the text is kept.
    return Conteudo;
}

void RegistraDriverFiscNET() {
    // Registers a factory and not an instance: each call builds a new driver for the given owner
    // and hands over its ownership.
    TBrioECF::RegistraDriver(ecfFiscNET, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFFiscNET>(AOwner);
    });
}

}  // namespace ecf
