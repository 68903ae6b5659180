/*
 * Drives an Epson fiscal printer by turning sales, payment, report and table operations into
 * numbered commands and reading the answers back. An operation builds its command with Cmd, adds
 * parameters in order and calls Envia; EnviaComando_ECF frames it for the serial port or the
 * vendor DLL, VerificaFimLeitura judges the bytes that come back, and VerificaRetorno turns an
 * error code into an exception. There is one command object and one reply object, so a value must
 * be read or copied before the next send replaces it. Counters, totals and identification are
 * cached from earlier replies, and operations that change the printer's state clear those caches
 * with LimpaCacheRetornos. Ativar must succeed before other operations, because it picks the
 * transport and reads columns, decimals and submodel, on which later commands depend.
 */
#include "ecf_drivers/BrioECFEpson.h"


#include <chrono>
#include <type_traits>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFDadosRZ.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf/BrioInformacoes.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace ecf {

namespace {

// Zero and negative waits return at once, so a configured interval can be passed in without a
// check.
void Dorme(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Error handling across the driver rests on this text search: VerificaRetorno writes the printer's
// four-character code into the message, and callers look for codes such as "0102" here. Changing
// how those messages are built changes which errors are recognised.
bool Contem(const std::exception& e, const char* codigo) {
    return std::string(e.what()).find(codigo) != std::string::npos;
}

// Works byte by byte and keeps plain ASCII letters and digits, so spaces, punctuation and the
// bytes of accented letters drop out: "AB-12 c" becomes "AB12c".
std::string SoLetrasDigitos(const std::string& s) {
    std::string r;
    for (unsigned char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) r += static_cast<char>(c);
    return r;
}

// Used to take the port number out of a port name, so "COM3" gives "3"; text with no digit gives
// an empty string.
std::string SoDigitos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// Amounts arrive as whole hundredths, so "1234" becomes 12.34 and "-150" becomes -1.50. The entire
// trimmed text must be a number: empty text, "12a" or a value too large for 64 bits gives 0
// instead of an error, so a caller cannot tell a bad field from a true zero.
double Valor100(const std::string& s) {
    int64_t v = 0;
    const std::string t = rtl::Trim(s);
    if (t.empty()) return 0;
    try {
        size_t pos = 0;
        v = std::stoll(t, &pos);
        if (pos != t.size()) return 0;
    } catch (const std::exception&) {
        return 0;
    }
    return rtl::RoundTo(static_cast<double>(v) / 100.0, -2);
}

// Counts from 0, whereas the rtl::Copy calls below count from 1. A start at or past the end gives
// an empty string, where substr would throw for a start beyond the end.
std::string Copia(const std::string& s, size_t ini, size_t n) { return ini < s.size() ? s.substr(ini, n) : std::string(); }

std::string PadR(const std::string& s, size_t n) { return rtl::PadRight(s, static_cast<int>(n)); }

}  // namespace

// The reply object receives the address of the checksum flag, not its value, so the flag has to
// stay a member that lives as long as the driver.
TBrioECFEpson::TBrioECFEpson(TBrioECFComponenteBase* AOwner)
    : TBrioECFClass(AOwner),
      fsEpsonComando(std::make_unique<TBrioECFEpsonComando>()),
      fsEpsonResposta(std::make_unique<TBrioECFEpsonResposta>(&fsVerificaChecksum)) {
    if (fpDevice) {
        fpDevice->SetBaud(38400);
        fpDevice->SetParity(device::TBrioSerialParity::pNone);
        fpDevice->SetStop(device::TBrioSerialStop::s1);
        fpDevice->SetData(8);
        fpDevice->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
    }
    // A negative column count marks the configuration as not yet read; LeConfiguracoes returns at
    // once when it finds zero or more.
    fpColunas = -1;
    fpMFD = true;
    fpTermica = true;
    fpIdentificaConsumidorRodape = true;
    fpModeloStr = "Epson";
    fpRFDID = "EP";
    fpPaginaDeCodigo = 850;
    fsDataHoraSB = rtl::Now();
    LimpaCacheRetornos(true);
}

// Inside a destructor the call resolves to this class's own Desativar, so a port opened through
// the DLL is closed while the library and its function pointers still exist.
TBrioECFEpson::~TBrioECFEpson() {
    Desativar();
}

// ---- Transport ------------------------------------------------------------------------------

void TBrioECFEpson::Ativar() {
    // Chooses the transport first, then activates the base class, drops what was remembered and
    // reads the configuration. A second call on an active driver does nothing.
    if (fpAtivo) return;
    GravaLog("BrioDevice.Ativar");
    // Reset before the port type is examined, because the flag may be left from an earlier
    // activation through the DLL. AbrePortaDLL also looks at it to decide whether the driver has
    // to be switched off first.
    fsUsarDLL = false;
    if (fpDevice && fpDevice->IsDLLPort()) {
        CarregaFuncoesDLL();
        fpPaginaDeCodigo = 852;
        AbrePortaDLL();
        // Raised after the DLL has opened the port, so an exception from loading or opening leaves
        // the driver marked as not using the DLL and Desativar will not try to close that port.
        fsUsarDLL = true;
    } else if (fpDevice && !fpDevice->IsSerialPort()) {
        throw EBrioECFErro("A impressora: " + fpModeloStr + " requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
    }
    TBrioECFClass::Ativar();
    // These texts are read on demand and only while empty. Without clearing them, a driver
    // reactivated on another printer would go on answering with the identification of the previous
    // one.
    fsNumVersao.clear();
    fsNumECF.clear();
    fsNumLoja.clear();
    fsCNPJ.clear();
    fsIE.clear();
    fsIM.clear();
    fsCliche.clear();
    fsUsuarioAtual.clear();
    fsSubModeloECF.clear();
    fsDataHoraSB = rtl::Now();
    LimpaCacheRetornos(true);
    try {
        try {
            LeConfiguracoes();
        } catch (const std::exception& e) {
            // LeConfiguracoes wraps the original error but keeps its text, so the "(ACK = 0)"
            // written by EnviaComando_ECF is still found here. Only total silence justifies trying
            // the other speed; a NACK or an error code shows that something answered and is passed
            // on.
            if (!Contem(e, "(ACK = 0)") || !fsTentaDetectarVelocidade || !fpDevice) throw;
            const int baud = fpDevice->Baud();
            if (baud != 38400 && baud != 115200) throw;
            fpDevice->Desativar();
            // Swaps between the two supported speeds, 38400 to 115200 or the reverse, with the
            // port closed around the change. There is one swap per activation: if the second
            // reading fails too, its error goes to the outer handler.
            fpDevice->SetBaud(baud == 38400 ? 115200 : 38400);
            fpDevice->Ativar();
            LeConfiguracoes();
        }
    } catch (...) {
        // Whatever failed, the driver is switched off before the error goes on, so the next Ativar
        // does not stop at its "already active" test with an unread configuration.
        Desativar();
        throw;
    }
}

void TBrioECFEpson::Desativar() {
    if (fsUsarDLL && fpAtivo) {
        try {
            // An error while closing the DLL port is dropped on purpose: the base class must still
            // be deactivated below, and the destructor comes through here as well.
            FechaPortaDLL(false);
        } catch (const std::exception&) {
        }
    }
    TBrioECFClass::Desativar();
}

// Binds the library's entry points to member pointers. Pointers that are already set are skipped,
// so the method can be called again at little cost, and after a partial failure it goes on with
// those still missing.
void TBrioECFEpson::CarregaFuncoesDLL() {
    if (!fsBibliotecaDLL.Carregada()) {
        try {
            fsBibliotecaDLL.Carregar("InterfaceEpson.dll", PathDLL());
        } catch (const dll::EDllErro&) {
            // Reported below, by the first entry point that cannot be bound.
        }
    }
    // Stops at the first name that cannot be found and names it in the exception. The cast takes
    // the function type from the member itself, with the reference removed, so a wrong declaration
    // of that member would go unnoticed until the call.
    auto liga = [&](auto& ponteiro, const char* nome) {
        if (ponteiro) return;
        void* f = fsBibliotecaDLL.Endereco(nome);
        if (!f) throw EBrioECFErro(std::string("Erro ao carregar a função:") + nome + " de: InterfaceEpson.dll");
        ponteiro = reinterpret_cast<std::remove_reference_t<decltype(ponteiro)>>(f);
    };
    liga(xEPSON_Obter_Dados_MF_MFD, "EPSON_Obter_Dados_MF_MFD");
    liga(xEPSON_Serial_Abrir_Porta, "EPSON_Serial_Abrir_Porta");
    liga(xEPSON_Serial_Fechar_Porta, "EPSON_Serial_Fechar_Porta");
    liga(xEPSON_Send_From_FileEXX, "EPSON_Send_From_FileEXX");
    liga(xEPSON_Obter_Arquivos_Binarios, "EPSON_Obter_Arquivos_Binarios");
    liga(xEPSON_Obter_Arquivo_Binario_MF, "EPSON_Obter_Arquivo_Binario_MF");
    liga(xEPSON_Obter_Arquivo_Binario_MFD, "EPSON_Obter_Arquivo_Binario_MFD");
    liga(xEPSON_Config_Habilita_EAD, "EPSON_Config_Habilita_EAD");
}

// Opens the port through the library. The functions must already be bound and a device must be
// present. It does not set fsUsarDLL: Ativar does that when the whole driver works through the
// DLL, while for a driver on plain serial the flag stays false and FechaPortaDLL can later bring
// the driver back.
void TBrioECFEpson::AbrePortaDLL() {
    if (fsUsarDLL && fpAtivo) return;
    // The library takes the port as a number: "COM3" gives 3, and a name without digits gives 0.
    const int porta = rtl::StrToIntDef(SoDigitos(fpDevice->Porta()), 0);
    GravaLog("   Desativando BrioECF");
    // A driver talking over serial holds the port itself, so it has to let go before the library
    // can open the same one.
    if (!fsUsarDLL) SetAtivo(false);
    GravaLog("   xEPSON_Serial_Abrir_Porta");
    int r = xEPSON_Serial_Abrir_Porta(fpDevice->Baud(), porta);
    if (r != 0)
        throw EBrioECFErro("Erro: " + std::to_string(r) + " ao abrir a Porta com:\r\nEPSON_Serial_Abrir_Porta(" +
                           std::to_string(fpDevice->Baud()) + ", " + std::to_string(porta) + ")");
    r = xEPSON_Config_Habilita_EAD(0);
    if (r != 0)
        throw EBrioECFErro("Erro ao executar xEPSON_Config_Habilita_EAD.\r\nCod.: " + std::to_string(r));
}

// Closes the library's port and, if asked, brings the serial driver back. When the driver itself
// works through the DLL, a request to reactivate returns at once, since the port must stay open
// for the commands that follow.
void TBrioECFEpson::FechaPortaDLL(bool Reativar) {
    if (Reativar && fsUsarDLL) return;
    GravaLog("   xEPSON_Serial_Fechar_Porta");
    // With no function bound the library cannot have opened the port, so that case counts as a
    // successful close.
    const int r = xEPSON_Serial_Fechar_Porta ? xEPSON_Serial_Fechar_Porta() : 0;
    if (r != 0)
        throw EBrioECFErro("Erro: " + std::to_string(r) + " ao Fechar a Porta com:\r\nEPSON_Serial_Fechar_Porta");
    GravaLog(std::string("   Ativar Brio: ") + (Reativar ? "SIM" : "NAO"));
    if (!Reativar) return;
    Dorme(1000);
    // The waits grow with each failure: one second before the first try, then 1, 2, 3, 4 and 5
    // after failed ones, so about 16 seconds of waiting in the worst case besides the time the
    // attempts take. Errors here are only logged.
    for (int n = 1; n <= 5 && !fpAtivo; ++n) {
        GravaLog("   - Tentativa: " + std::to_string(n));
        try {
            Ativar();
        } catch (const std::exception&) {
            GravaLog("     Falha... Aguardando " + std::to_string(n) + " segundo(s)");
            Dorme(n * 1000);
        }
    }
    // A last attempt outside any handler, so that the reason for a lasting failure reaches the
    // caller.
    if (!fpAtivo) Ativar();
}

void TBrioECFEpson::RestauraPortaAposFalha(bool Reativar) {
    // The library's error is the one the user sees: the port is given back and the driver comes
    // back as far as it can, and what fails on the way is only logged.
    try {
        FechaPortaDLL(Reativar);
        return;
    } catch (const std::exception& e) {
        GravaLog(std::string("   ") + e.what());
    }
    // Reached only when FechaPortaDLL threw. If the close itself failed, no reactivation has been
    // tried yet, so one is made here.
    if (!Reativar || fsUsarDLL || fpAtivo) return;
    try {
        Ativar();
    } catch (const std::exception& e) {
        GravaLog(std::string("   ") + e.what());
    }
}

// Sends the built command through the library and hands the answer to the same reply object the
// serial route uses, so the code that reads parameters need not know which transport ran.
std::string TBrioECFEpson::EnviaComandoDLL() {
    const std::string frame = fsEpsonComando->FrameEnvioDLL();
    // The library writes straight into these buffers and is not told their size, so shrinking them
    // would let it write past the end.
    std::string cab(21, '\0'), dados(4097, '\0');
    GravaLog("   xEPSON_Send_From_FileEXX -> " + frame);
    const int r = xEPSON_Send_From_FileEXX(frame.c_str(), cab.data(), dados.data());
    GravaLog("      Ret = " + std::to_string(r));
    // Going through c_str() cuts the buffer at its first zero byte, which drops the unused filler;
    // trailing blanks go next.
    auto texto = [](const std::string& b) { return rtl::TrimRight(std::string(b.c_str())); };
    fpComandoEnviado = frame;
    // Header and data are joined with "|:|" into one text, the form in which the reply object gets
    // a DLL answer.
    fpRespostaComando = texto(cab) + "|:|" + texto(dados);
    if (r != 0) {
        // A nonzero return is not enough to fail. Four characters of the header, from offset 4,
        // are read as hexadecimal: "0304" is nonzero and raises the exception, while "0000", a
        // missing field or something like "00ZZ" counts as 0 and the answer is parsed as usual.
        const std::string h = Copia(texto(cab), 4, 4);
        int v = 0;
        try {
            size_t pos = 0;
            v = h.empty() ? 0 : std::stoi(h, &pos, 16);
            if (pos != h.size()) v = 0;
        } catch (const std::exception&) {
            v = 0;
        }
        if (v != 0) throw EBrioECFSemResposta("Erro ao enviar comandos para a Impressora " + fpModeloStr + " ");
    }
    fsEpsonResposta->SetResposta(fpRespostaComando);
    return fpRespostaComando;
}

// Runs once while fpColunas is negative, and everything it reads shapes later commands: columns
// for line wrapping, decimals for quantities and prices, and the submodel for the choice of item
// command.
void TBrioECFEpson::LeConfiguracoes() {
    if (fpColunas >= 0) return;
    try {
        Cmd("0905");
        Envia();
        // An answer to the first command proves that the port speed is right, so Ativar need not
        // try the other speed any more.
        fsTentaDetectarVelocidade = false;
        // The width never goes below 48: an answer of 40 or one that is not a number gives 48,
        // while 57 stays 57.
        fpColunas = std::max(48, rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(0)), 48));
        Cmd("0585");
        Envia();
        int v = 0;
        // The decimals change only when the answer is a number; otherwise the value already held
        // remains in use.
        if (rtl::TryStrToInt(rtl::Trim(fsEpsonResposta->Param(0)), v)) fpDecimaisQtd = v;
        if (rtl::TryStrToInt(rtl::Trim(fsEpsonResposta->Param(1)), v)) fpDecimaisPreco = v;
        Cmd("090A");
        Envia();
        fsImprimeCheque = fsEpsonResposta->Param(4) == "S";
        fsLeituraCMC7 = fsEpsonResposta->Param(14) == "S";
        // Asking for the submodel may send another command and replace the current reply, which is
        // why the flags from "090A" are taken first.
        fsIsFBIII = SubModeloECF().find("FBIII") != std::string::npos;
    } catch (const std::exception& e) {
        // Back to the "not read" mark, so a half-read configuration is not taken as complete. The
        // original text goes into the new exception because Ativar searches it for the ACK code.
        fpColunas = -1;
        throw EBrioECFNaoInicializado("Erro inicializando a impressora " + fpModeloStr + "\r\n" + e.what());
    }
}

// Starts a command on the one shared command object. Parameters are added after this call and
// before Envia, in the order the command expects, as they are sent by position. Another operation
// that sends a command must not be called between Cmd and Envia, since it would overwrite the one
// being built.
TBrioECFEpsonComando& TBrioECFEpson::Cmd(const std::string& Comando, const std::string& Extensao) {
    fsEpsonComando->SetComando(Comando);
    fsEpsonComando->SetExtensao(Extensao);
    return *fsEpsonComando;
}

// Empty text means that the command is already in fsEpsonComando, so EnviaComando_ECF skips the
// text parser.
void TBrioECFEpson::Envia() { EnviaComando(std::string()); }

// Turns a command given as text into the shared command object. The fields are separated by FS:
// command, extension, then parameters, so "0910", "0000", "1", "5" gives command 0910 with
// parameters 1 and 5. Two separators in a row keep an empty parameter in its place, and a missing
// extension becomes "0000". The returned string is always empty; the result is the state of the
// command object.
std::string TBrioECFEpson::InterpretaComandoTexto(const std::string& cmd) {
    std::vector<std::string> partes;
    size_t ini = 0;
    while (true) {
        const size_t fim = cmd.find(epson::FS, ini);
        partes.push_back(cmd.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
        if (fim == std::string::npos) break;
        ini = fim + 1;
    }
    if (partes.empty() || rtl::Trim(partes[0]).empty())
        throw EBrioECFErro(
            "Erro ao informar comando.  Use:\r\n"
            "Comando(4 Hex) #28 Extensao(4 Hex) [ #28 PARAM1 [ #28 PARAM2 ... ]] \r\n\r\n"
            "Exemplo, Para emitir Leitura X use: \r\n"
            "EnviaComando( '0802' + #28 + '0000' )");
    fsEpsonComando->SetComando(partes[0]);
    fsEpsonComando->SetExtensao(partes.size() > 1 ? partes[1] : "0000");
    for (size_t i = 2; i < partes.size(); ++i) fsEpsonComando->AddParamString(partes[i]);
    return {};
}

// Runs one full exchange with the printer. The previous reply is cleared first, so after a failure
// nobody reads an old answer as if it belonged to this command.
std::string TBrioECFEpson::EnviaComando_ECF(const std::string& cmd) {
    if (!cmd.empty()) InterpretaComandoTexto(cmd);
    fsEpsonResposta->Clear();
    fpComandoEnviado.clear();
    fpRespostaComando.clear();

    if (fsUsarDLL) {
        EnviaComandoDLL();
        return VerificaRetorno();
    }
    // Built once, before the loop, so a repeated transmission sends the very same frame and
    // VerificaFimLeitura can still match its sequence number.
    const std::string frame = fsEpsonComando->FrameEnvio();
    fsBytesIn = 0;
    fsByteACK = 0;
    const int oldTimeOut = TimeOut();
    // Puts the timeout back and waits the configured interval on every way out, including
    // exceptions, so a long timeout for one slow command does not stay in force for the next.
    struct Restaura {
        TBrioECFEpson* d;
        int t;
        ~Restaura() {
            d->SetTimeOut(t);
            Dorme(d->IntervaloAposComando());
        }
    } restaura{this, oldTimeOut};
    // A command's own timeout can lengthen the wait but not shorten it: with 10 configured, a
    // command asking for 5 still waits 10.
    if (fsEpsonComando->TimeOut() > oldTimeOut) SetTimeOut(fsEpsonComando->TimeOut());
    device::TBlockSerial& serial = fpDevice->Serial();
    serial.SetDeadlockTimeout(2000);
    // Two first bytes end the loop: 0x06 is an ACK, and 0x02 is the STX of a reply that began
    // without a separate ACK. Anything else leads to another transmission or an exception.
    while (fsByteACK != 0x02 && fsByteACK != 0x06) {
        fsByteACK = 0;
        serial.Purge();
        if (!TransmitirComando(frame)) continue;
        fpComandoEnviado = frame;
        if (fpDevice->HandShake() == device::TBrioHandShake::hsDTR_DSR) {
            serial.SetDTR(true);
            if (!serial.CTS()) serial.SetRTS(false);
        }
        try {
            // The timeout is kept in seconds and this call takes milliseconds, so 3 becomes 3000.
            // A failed read becomes 0 and is treated as silence.
            fsByteACK = serial.RecvByte(TimeOut() * 1000);
        } catch (const std::exception&) {
            fsByteACK = 0;
        }
        GravaLog("    RX <- ACK = " + std::to_string(fsByteACK));
        if (fsByteACK == 0x02 || fsByteACK == 0x06) break;
        std::string msg;
        // Ativar recognises silence by the exact text "(ACK = 0)", so that part of the message is
        // more than wording for the user.
        if (fsByteACK == 0)
            msg = "Impressora " + fpModeloStr + " não responde (ACK = 0)";
        else if (fsByteACK == 0x15)
            msg = "Impressora " + fpModeloStr + " não reconheceu o Comando\r\n (NACK)";
        else
            msg = "Erro. Resposta da Impressora " + fpModeloStr + " inválida\r\n (ACK = " +
                  std::to_string(fsByteACK) + ")";
        // Leftover bytes go before the question is put, and the user's answer decides: yes repeats
        // the same frame, no ends in the exception below.
        serial.Purge();
        if (ConfirmaRetentar(msg +
                                 "\r\n\r\nSe o problema persistir, verifique os cabos, ou\r\n"
                                 "experimente desligar a impressora durante 5 seg,\r\n"
                                 "liga-la novamente, e repetir a operação...",
                             "LerACK"))
            continue;
        throw EBrioECFSemResposta(msg);
    }
    LeRespostaComando();
    return VerificaRetorno();
}

// An empty description means success. Otherwise the message carries the printer's code, which
// Contem looks for in the operations that accept certain refusals. Code "0304" goes to the
// end-of-paper handling instead, and if that returns, the command counts as done.
std::string TBrioECFEpson::VerificaRetorno() {
    const std::string desc = fsEpsonResposta->DescRetorno();
    if (!desc.empty()) {
        const std::string erro = "Erro retornado pela Impressora: " + fpModeloStr + "\r\n\r\nErro: " +
                                 fsEpsonResposta->Retorno() + " - " + desc;
        if (fsEpsonResposta->Retorno() == "0304")
            TrataFimDePapel();
        else
            throw EBrioECFSemResposta(erro);
    }
    return fpRespostaComando;
}

// Decides whether the bytes received so far form an accepted reply. Returning false means keep
// reading; Retorno, fsBytesIn and TempoLimite are adjusted so that the reading can go on. The DLL
// delivers finished answers, so there is nothing to judge on that route.
bool TBrioECFEpson::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) {
    if (fsUsarDLL) return true;
    // The STX was taken by the wait for the ACK, so it is put back for the packet to be whole.
    // Zeroing fsByteACK keeps it from being inserted a second time on the next call.
    if (fsByteACK == 0x02) {
        Retorno.insert(Retorno.begin(), epson::STX);
        fsByteACK = 0;
    }
    bool completa = EpsonRespostaCompleta(Retorno);
    // New bytes push the deadline forward, so a long reply is not cut off while data keeps
    // arriving; the timeout runs from the last growth, not from the start.
    if (Retorno.size() != fsBytesIn) {
        TempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
        fsBytesIn = Retorno.size();
    }
    // A seven-byte packet: three control bytes and four checksum characters, where 0x02 + 0x80 +
    // 0x03 = 0x85 gives "0085". The literal is split in two because the digits after \x03 would
    // otherwise be read as part of the escape.
    static const std::string Interrupcao("\x02\x80\x03" "0085", 7);
    // This packet is no answer to the command, so it is cut from the front and the rest is judged
    // again. The log shows "RI+" when a whole reply was already behind it and "RI-" when more
    // bytes are needed.
    if (completa && Retorno.compare(0, 7, Interrupcao) == 0) {
        Retorno.erase(0, 7);
        fsBytesIn = Retorno.size();
        completa = EpsonRespostaCompleta(Retorno);
        GravaLog(std::string(16, ' ') + "RI" + (completa ? "+" : "-"));
    }
    if (!completa) return false;
    try {
        // Parsing comes before the ACK: if it throws, the handler below sends a NACK instead. Once
        // acknowledged, the printer has no reason to repeat the packet.
        fsEpsonResposta->SetResposta(Retorno);
        fpDevice->Serial().SendByte(0x06);
        // A packet with another sequence number answers a different command, for example one that
        // arrived late. It has been acknowledged, is then discarded, and reading starts over from
        // an empty buffer.
        if (fsEpsonResposta->Seq() != fsEpsonComando->Seq()) {
            // One line: the plain ASCII text and the discarded packet, its control bytes translated.
            GravaLog("   Sequencia de Resposta (" + std::to_string(fsEpsonResposta->Seq()) + ")" +
                         "diferente da enviada (" + std::to_string(fsEpsonComando->Seq()) + "). Bloco Desprezado: " +
                         Retorno,
                     true);
            fsEpsonResposta->Clear();
            Retorno.clear();
            fsBytesIn = 0;
            return false;
        }
    } catch (const std::exception& e) {
        GravaLog(std::string("   ") + e.what());
        GravaLog("   Pacote Inválido, NACK enviado: ");
        GravaLog("      " + Retorno, true);
        // What is left of the bad packet is removed before the NACK (0x15) asks for it again, so
        // old and new bytes do not mix.
        fpDevice->Serial().Purge();
        fpDevice->Serial().SendByte(0x15);
        fsEpsonResposta->Clear();
        Retorno.clear();
        fsBytesIn = 0;
        return false;
    }
    return true;
}

// ---- Caches and readings --------------------------------------------------------------------

void TBrioECFEpson::LimpaCacheRetornos(bool LimpaRespostas) {
    fsRet0906.clear();
    fsRet0907.clear();
    fsRet080A.clear();
    if (LimpaRespostas) RespostasComando().Clear();
}

// Files the parameters of the current reply under names, paired by position. A shorter reply fills
// just the first names: with "SubTotal" and "ValorCancelado" and one parameter, only "SubTotal" is
// stored. It has to run before the next command, and after LimpaCacheRetornos(true), which would
// erase what it stored.
void TBrioECFEpson::ArmazenaResposta(std::initializer_list<const char*> Nomes) {
    size_t i = 0;
    for (const char* n : Nomes) {
        if (i >= fsEpsonResposta->Params().size()) break;
        TBrioInformacao* f = RespostasComando().FindField(n);
        if (f)
            f->SetAsString(fsEpsonResposta->Params()[i]);
        else
            RespostasComando().AddField(n, fsEpsonResposta->Params()[i]);
        ++i;
    }
}

// Returns one field of a reply that is asked for once and then kept whole. On a hit the kept text
// is parsed again into the shared reply object, so either way that object holds this command's
// answer afterwards, and callers can read further fields from it. A failed command leaves the
// cache empty, so the next call asks again.
std::string TBrioECFEpson::CampoCache(std::string& Cache, const char* Comando, size_t n) {
    if (Cache.empty()) {
        Cmd(Comando);
        Envia();
        Cache = fsEpsonResposta->Resposta();
    } else {
        fsEpsonResposta->SetResposta(Cache);
    }
    return fsEpsonResposta->Param(n);
}

double TBrioECFEpson::ValorCache0906(size_t n) { return Valor100(CampoCache(fsRet0906, "0906", n)); }

// Takes the date as day, month and year, two, two and four digits without separators, and the time
// as "143005" for 14:30:05. An empty time gives midnight. The conversions have no default value
// here, unlike most other numeric fields in the driver.
rtl::TDateTime TBrioECFEpson::DataHoraCampos(const std::string& Data, const std::string& Hora) {
    rtl::TDateTime d = rtl::EncodeDate(rtl::StrToInt(Copia(Data, 4, 4)), rtl::StrToInt(Copia(Data, 2, 2)),
                                       rtl::StrToInt(Copia(Data, 0, 2)));
    if (!Hora.empty())
        d += rtl::EncodeTime(rtl::StrToInt(Copia(Hora, 0, 2)), rtl::StrToInt(Copia(Hora, 2, 2)),
                             rtl::StrToInt(Copia(Hora, 4, 2)), 0);
    return d;
}

// Asked from the printer every time and not cached, because the clock moves on.
rtl::TDateTime TBrioECFEpson::DataHora() {
    Cmd("0502");
    Envia();
    return DataHoraCampos(fsEpsonResposta->Param(0), fsEpsonResposta->Param(1));
}

// These counters come from a single "0907" reply, the index being the field's position. The first
// one asked for sends the command and the others are served from the cache until an operation
// clears it.
std::string TBrioECFEpson::NumCupom() { return CampoCache(fsRet0907, "0907", 0); }
std::string TBrioECFEpson::NumCRZ() { return CampoCache(fsRet0907, "0907", 1); }
std::string TBrioECFEpson::NumCRO() { return CampoCache(fsRet0907, "0907", 2); }
std::string TBrioECFEpson::NumGNF() { return CampoCache(fsRet0907, "0907", 3); }
std::string TBrioECFEpson::NumCDC() { return CampoCache(fsRet0907, "0907", 4); }
std::string TBrioECFEpson::NumGNFC() { return CampoCache(fsRet0907, "0907", 5); }
std::string TBrioECFEpson::NumGRG() { return CampoCache(fsRet0907, "0907", 6); }
std::string TBrioECFEpson::NumCCF() { return CampoCache(fsRet0907, "0907", 7); }
std::string TBrioECFEpson::NumCFC() { return CampoCache(fsRet0907, "0907", 8); }
std::string TBrioECFEpson::NumCFD() { return CampoCache(fsRet0907, "0907", 9); }
std::string TBrioECFEpson::NumNCN() { return CampoCache(fsRet0907, "0907", 11); }
rtl::TDateTime TBrioECFEpson::DataMovimento() {
    // This call must come first: it loads the "080A" reply, sent or cached, from which Param(1)
    // then takes the time that goes with the date.
    const std::string d = CampoCache(fsRet080A, "080A", 0);
    return DataHoraCampos(d, fsEpsonResposta->Param(1));
}
rtl::TDateTime TBrioECFEpson::DataHoraUltimaReducaoZ() {
    const std::string d = CampoCache(fsRet080A, "080A", 2);
    return DataHoraCampos(d, fsEpsonResposta->Param(3));
}
std::string TBrioECFEpson::NumCOOInicial() { return CampoCache(fsRet080A, "080A", 4); }
std::string TBrioECFEpson::NumReducoesZRestantes() { return CampoCache(fsRet080A, "080A", 7); }
// As with the counters, one "0906" reply serves all these totals. The numbers are fixed positions
// in the reply, with gaps at 4, 7 and 10, so they must not be renumbered.
double TBrioECFEpson::GrandeTotal() { return ValorCache0906(0); }
double TBrioECFEpson::VendaBruta() { return ValorCache0906(1); }
double TBrioECFEpson::TotalCancelamentos() { return ValorCache0906(2); }
double TBrioECFEpson::TotalDescontos() { return ValorCache0906(3); }
double TBrioECFEpson::TotalCancelamentosISSQN() { return ValorCache0906(5); }
double TBrioECFEpson::TotalDescontosISSQN() { return ValorCache0906(6); }
double TBrioECFEpson::TotalAcrescimos() { return ValorCache0906(8); }
double TBrioECFEpson::TotalAcrescimosISSQN() { return ValorCache0906(9); }
double TBrioECFEpson::TotalCancelamentosOPNF() { return ValorCache0906(11); }
double TBrioECFEpson::TotalDescontosOPNF() { return ValorCache0906(12); }
double TBrioECFEpson::TotalAcrescimosOPNF() { return ValorCache0906(13); }
double TBrioECFEpson::TotalTroco() { return ValorCache0906(14); }
double TBrioECFEpson::TotalSubstituicaoTributaria() { return ValorCache0906(15); }
double TBrioECFEpson::TotalIsencao() { return ValorCache0906(16); }
double TBrioECFEpson::TotalNaoTributado() { return ValorCache0906(17); }
double TBrioECFEpson::TotalSubstituicaoTributariaISSQN() { return ValorCache0906(18); }
double TBrioECFEpson::TotalIsencaoISSQN() { return ValorCache0906(19); }
double TBrioECFEpson::TotalNaoTributadoISSQN() { return ValorCache0906(20); }

// One command fills all the store identification fields, and the getters below then answer from
// memory until Ativar clears them.
void TBrioECFEpson::LeIdentificacaoLoja() {
    Cmd("0507");
    Envia();
    const TBrioECFEpsonResposta& r = *fsEpsonResposta;
    fsNumLoja = SoDigitos(r.Param(9));
    fsCliche = rtl::Trim(r.Param(0));
    fsCNPJ = rtl::Trim(r.Param(5));
    fsIE = rtl::Trim(r.Param(6));
    fsIM = rtl::Trim(r.Param(7));
    fsNumECF = r.Param(8);
    fsUsuarioAtual = rtl::Trim(r.Param(11));
}

std::string TBrioECFEpson::NumLoja() {
    if (fsNumLoja.empty()) LeIdentificacaoLoja();
    return fsNumLoja;
}
// Campo must be one of the members filled by LeIdentificacaoLoja, passed by reference: NumLoja
// fills that member and the same reference then shows the new text. A copy would still be empty.
// Once the store number is known, a field the printer left blank stays blank without another
// command.
const std::string& TBrioECFEpson::Identificacao(const std::string& Campo) {
    if (Campo.empty()) NumLoja();
    return Campo;
}

std::string TBrioECFEpson::NumECF() { return Identificacao(fsNumECF); }
std::string TBrioECFEpson::CNPJ() { return Identificacao(fsCNPJ); }
std::string TBrioECFEpson::IE() { return Identificacao(fsIE); }
std::string TBrioECFEpson::IM() { return Identificacao(fsIM); }
std::string TBrioECFEpson::Cliche() { return Identificacao(fsCliche); }
std::string TBrioECFEpson::UsuarioAtual() { return Identificacao(fsUsuarioAtual); }

// Besides returning field n, stores the submodel and the version from the same reply; SubModeloECF
// and NumVersao call it for that side effect. An index outside the reply is moved to the nearest
// end: with six fields, 8 gives the one at index 5. A reply without fields gives an empty string.
std::string TBrioECFEpson::LeIdentificacao(int n) {
    Cmd("0402");
    Envia();
    const auto& p = fsEpsonResposta->Params();
    fsSubModeloECF = fsEpsonResposta->Param(3);
    fsNumVersao = fsEpsonResposta->Param(5);
    if (p.empty()) return {};
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) >= p.size()) n = static_cast<int>(p.size()) - 1;
    return p[static_cast<size_t>(n)];
}

std::string TBrioECFEpson::NumSerie() { return LeIdentificacao(0); }
std::string TBrioECFEpson::NumSerieMFD() { return LeIdentificacao(1); }
std::string TBrioECFEpson::SubModeloECF() {
    if (fsSubModeloECF.empty()) LeIdentificacao(0);
    return fsSubModeloECF;
}
std::string TBrioECFEpson::NumVersao() {
    if (fsNumVersao.empty()) NumSerie();
    return fsNumVersao;
}

// The base class is tried first; if it fails, the date comes from field 8 of the identification
// reply, with no time part, so the result falls at midnight.
rtl::TDateTime TBrioECFEpson::DataHoraSB() {
    try {
        return TBrioECFClass::DataHoraSB();
    } catch (const std::exception&) {
    }
    return DataHoraCampos(LeIdentificacao(8), {});
}

bool TBrioECFEpson::GavetaAberta() {
    Cmd("0708");
    Envia();
    return fsEpsonResposta->Param(0) == "S";
}
bool TBrioECFEpson::HorarioVerao() {
    Cmd("0511");
    Envia();
    return fsEpsonResposta->Param(0) == "S";
}
bool TBrioECFEpson::ParamDescontoISSQN() {
    Cmd("0513");
    Envia();
    return fsEpsonResposta->Param(0) == "S";
}
bool TBrioECFEpson::PoucoPapel() {
    Cmd("0001");
    Envia();
    // 0x05 covers bits 0 and 2 of the printer status, and either one is enough: 0x04 gives true,
    // 0x02 gives false.
    return (fsEpsonResposta->StatusPrinter() & 0x05) != 0;
}

// Translates the printer's document code. Codes 14 and 29 share one result, and an unlisted code
// or a field that is not a number ends as docNenhum. EstornaCCD relies on code 27 to know whether
// there is a receipt to reverse.
TBrioECFTipoDocumento TBrioECFEpson::TipoUltimoDocumento() {
    Cmd("0908");
    Envia();
    switch (rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(0)), -1)) {
        case 1: return docCF;
        case 2: return docRZ;
        case 3: return docLX;
        case 5: return docLMF;
        case 14:
        case 29: return docRG;
        case 22: return docCupomAdicional;
        case 23: return docCFCancelamento;
        case 24: return docCNF;
        case 25: return docCNFCancelamento;
        case 26: return docEstornoPagto;
        case 27: return docCCD;
        case 28: return docEstornoCCD;
        default: return docNenhum;
    }
}

double TBrioECFEpson::Subtotal() {
    // The sale, discount and cancel commands can leave the subtotal in their own replies, so a
    // stored value is used without asking the printer.
    if (TBrioInformacao* f = RespostasComando().FindField("SubTotal")) return Valor100(f->AsString());
    try {
        // Estado sends its own commands, but it runs while the argument is evaluated, before Cmd
        // touches the shared command object.
        Cmd(Estado() == estNaoFiscal ? "0E03" : "0A03");
        Envia();
    } catch (const EBrioECFErro&) {
        const std::string ret = fsEpsonResposta->Retorno();
        // These two refusals are read as a subtotal of 0. The zero is not stored, so the next call
        // asks the printer again.
        if (ret == "0102" || ret == "0A13") return 0;
        throw;
    }
    ArmazenaResposta({"SubTotal"});
    return Valor100(fsEpsonResposta->Param(0));
}

double TBrioECFEpson::TotalPago() {
    try {
        Cmd("0A0A");
        Envia();
    } catch (const EBrioECFErro& e) {
        // Refusal "0102" counts as nothing paid; other errors go to the caller. NumUltItem treats
        // the same code as no items.
        if (Contem(e, "0102")) return 0;
        throw;
    }
    return Valor100(fsEpsonResposta->Param(2));
}

int TBrioECFEpson::NumUltItem() {
    try {
        Cmd("0903");
        Envia();
    } catch (const EBrioECFErro& e) {
        if (Contem(e, "0102")) return 0;
        throw;
    }
    ArmazenaResposta({"NumUltItem"});
    return rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(0)), 0);
}

// ---- State and fiscal coupon ----------------------------------------------------------------

TBrioECFEstado TBrioECFEpson::Estado() {
    fpEstado = estNaoInicializada;
    if (!fpAtivo) return fpEstado;
    fpEstado = estDesconhecido;
    try {
        Cmd("0810");
        Envia();
    } catch (const EBrioECFErro& e) {
        if (Contem(e, "0106")) return fpEstado;
        throw;
    }
    const int fiscal = fsEpsonResposta->StatusFiscal();
    // Both top bits must be set for the rest of the word to be used: 0xC001 passes and selects
    // case 1 below, while 0x4001 stays unknown.
    if ((fiscal & 0xC000) != 0xC000) return fpEstado;
    const std::string campo0 = fsEpsonResposta->Param(0);
    switch (fiscal & 0x0F) {
        case 0x1:
            Cmd("0A0A");
            Envia();
            // SubtotalizaCupom sets the flag when payment begins, and that overrules the printer's
            // field. Without the flag the comparison is between texts: "1" and an empty field give
            // a sale in progress, "2" gives payment.
            if (fsEmPagamento)
                fpEstado = estPagamento;
            else
                fpEstado = fsEpsonResposta->Param(10) < "2" ? estVenda : estPagamento;
            break;
        case 0x8: fpEstado = estNaoFiscal; break;
        case 0x2:
        case 0x3:
        case 0x4: fpEstado = estRelatorio; break;
        // With no document recognised in the low four bits, the first reply field decides between
        // blocked, Z due and X due. Otherwise only a nibble of 0 means free; a value such as 5
        // leaves the state unknown.
        default:
            if (campo0 == "2")
                fpEstado = estBloqueada;
            else if (campo0 == "4")
                fpEstado = estRequerZ;
            else if (campo0 == "3")
                fpEstado = estRequerX;
            else if ((fiscal & 0x0F) == 0)
                fpEstado = estLivre;
    }
    return fpEstado;
}

// Sends the consumer with each field cut to a fixed length. The address goes as two pieces of 40,
// so 60 characters give 40 and 20, and a short address leaves the second piece empty. The
// extension tells the two moments apart: "0001" before a document is opened, "0002" from
// FechaCupom.
void TBrioECFEpson::EnviaConsumidor(const std::string& Extensao) {
    TBrioECFConsumidor& c = Consumidor();
    Cmd("0A20", Extensao);
    fsEpsonComando->AddParamString(c.Documento().substr(0, 20));
    fsEpsonComando->AddParamString(rtl::LeftStr(c.Nome(), 30));
    fsEpsonComando->AddParamString(rtl::Copy(c.Endereco(), 1, 40));
    fsEpsonComando->AddParamString(rtl::Copy(c.Endereco(), 41, 40));
    Envia();
}

void TBrioECFEpson::AbreCupom() {
    if (Consumidor().Atribuido()) EnviaConsumidor("0001");
    Cmd("0A01");
    fsEpsonComando->AddParamString("");
    fsEpsonComando->AddParamString("");
    Envia();
    // Marked as sent so that FechaCupom does not send the consumer a second time at the end of the
    // coupon.
    Consumidor().SetEnviado(true);
    LimpaCacheRetornos(true);
    fsEmPagamento = false;
}

// Sells one item and then, if a value was given, applies its discount or surcharge as a second
// command. The submodel read by LeConfiguracoes chooses between two item commands, of which "0A12"
// takes four more parameters than "0A02".
void TBrioECFEpson::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                              double Qtd, double ValorUnitario, double ValorDescontoAcrescimo,
                              const std::string& Unidade, const std::string& TipoDescontoAcrescimo,
                              const std::string& DescontoAcrescimo, int /*CodDepartamento*/) {
    // The cut to 14 comes before the filter, so punctuation uses up positions: a 16-character code
    // with two hyphens in front yields 12. The unit below is filtered first and cut afterwards, so
    // "K.G.S" still gives "KGS".
    const std::string cod = SoLetrasDigitos(Codigo.substr(0, 14));
    const std::string und = rtl::Trim(SoLetrasDigitos(Unidade).substr(0, 3));
    const std::string desc = Descricao.substr(0, 233);
    if (fsIsFBIII) {
        Cmd("0A12");
    } else {
        fpArredondaItemMFD = false;
        Cmd("0A02");
    }
    TBrioECFEpsonComando& c = *fsEpsonComando;
    c.AddParamString(cod);
    c.AddParamString(desc);
    // Quantity and price use the decimals read from the printer at activation.
    c.AddParamDouble(Qtd, fpDecimaisQtd);
    c.AddParamString(und);
    c.AddParamDouble(ValorUnitario, fpDecimaisPreco);
    c.AddParamString(AliquotaECF);
    if (fsIsFBIII) {
        // "0A12" states its decimals with the item, so these must match the ones used for the
        // quantity and the price above.
        c.AddParamInteger(fpDecimaisQtd);
        c.AddParamInteger(fpDecimaisPreco);
        c.AddParamBool(fpArredondaItemMFD);
        c.AddParamString("N");
    }
    Envia();
    // The old values go first and the item number is stored after, in this order, or the clearing
    // would erase it. The discount call below sends another command, so the number has to be
    // stored before that too.
    LimpaCacheRetornos(true);
    fsEmPagamento = false;
    ArmazenaResposta({"NumUltItem"});
    if (ValorDescontoAcrescimo > 0)
        DescontoAcrescimoItemAnterior(ValorDescontoAcrescimo, DescontoAcrescimo, TipoDescontoAcrescimo, 0);
}

// The extension encodes both choices. A percentage discount is "0011" on FBIII and "0005" on the
// others, and a surcharge in money is "0000" on both. NumItem goes out on FBIII only; the other
// command has no item parameter.
void TBrioECFEpson::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                                  const std::string& TipoDescontoAcrescimo, int NumItem) {
    const bool desconto = DescontoAcrescimo == "D";
    const bool perc = TipoDescontoAcrescimo == "%";
    if (fsIsFBIII) {
        Cmd("0A07", perc ? (desconto ? "0011" : "0010") : (desconto ? "0001" : "0000"));
        fsEpsonComando->AddParamInteger(NumItem);
    } else {
        Cmd("0A04", perc ? (desconto ? "0005" : "0004") : (desconto ? "0001" : "0000"));
    }
    fsEpsonComando->AddParamDouble(ValorDescontoAcrescimo, 2);
    Envia();
    // Clears the raw replies but keeps the named values, so the item number stored by VendeItem
    // stays available; "SubTotal" is then overwritten with the new one.
    LimpaCacheRetornos(false);
    ArmazenaResposta({"SubTotal"});
    fsEmPagamento = false;
}

// The "0A18" command serves several cancellations and the extension says which: "0000" and "0001"
// for an item's surcharge or discount, "0004" for a whole item and "0008" for the coupon.
void TBrioECFEpson::CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) {
    Cmd("0A18", TipoAcrescimoDesconto == "D" ? "0001" : "0000");
    fsEpsonComando->AddParamInteger(NumItem);
    Envia();
    LimpaCacheRetornos(true);
    ArmazenaResposta({"SubTotal", "ValorCancelado"});
}

void TBrioECFEpson::CancelaItemVendido(int NumItem) {
    Cmd("0A18", "0004");
    fsEpsonComando->AddParamInteger(NumItem);
    Envia();
    LimpaCacheRetornos(true);
    ArmazenaResposta({"SubTotal", "ValorCancelado"});
}

void TBrioECFEpson::SubtotalizaCupom(double DescontoAcrescimo, const std::string& /*MensagemRodape*/) {
    // Set even when there is no adjustment and nothing is sent, because from here on Estado must
    // report payment. Opening a coupon, selling an item or closing clears it.
    fsEmPagamento = true;
    if (DescontoAcrescimo == 0) return;
    // The sign picks the extension and the amount goes without it: -5.00 is sent as "0006" with
    // 5.00, and +5.00 as "0007" with 5.00.
    Cmd("0A04", DescontoAcrescimo < 0 ? "0006" : "0007");
    fsEpsonComando->AddParamDouble(std::abs(DescontoAcrescimo), 2);
    Envia();
    LimpaCacheRetornos(true);
    ArmazenaResposta({"SubTotal"});
}

void TBrioECFEpson::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                    bool /*ImprimeVinculado*/, int /*CodMeioPagamento*/) {
    Cmd("0A05");
    fsEpsonComando->AddParamString(CodFormaPagto);
    fsEpsonComando->AddParamDouble(Valor, 2);
    // The note is split into two fields of 40 characters, counted from 1; anything after the 80th
    // is not sent.
    fsEpsonComando->AddParamString(rtl::Copy(Observacao, 1, 40));
    fsEpsonComando->AddParamString(rtl::Copy(Observacao, 41, 40));
    Envia();
    LimpaCacheRetornos(true);
    // The printer answers with what is still to be paid and the change, in this order, and both
    // are kept under these names until the next clearing.
    ArmazenaResposta({"TotalAPagar", "TotalTroco"});
}

// Wraps the note to the printer's width and sends it as one command with eight text fields. Blank
// text sends nothing.
void TBrioECFEpson::EnviaObservacao(const std::string& Observacao) {
    if (rtl::Trim(Observacao).empty()) return;
    const std::string texto = TBrioECF::AjustaLinhas(Observacao, fpColunas, 0);
    std::vector<std::string> linhas;
    size_t ini = 0;
    // A line break at the very end adds no empty line, since the loop stops once the start reaches
    // the end of the text.
    while (ini < texto.size()) {
        const size_t fim = texto.find('\n', ini);
        linhas.push_back(texto.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
        if (fim == std::string::npos) break;
        ini = fim + 1;
    }
    Cmd("0A22");
    // All eight fields go out every time: three lines are followed by five empty fields, and lines
    // from the ninth on are left out.
    for (size_t i = 0; i < 8; ++i) fsEpsonComando->AddParamString(i < linhas.size() ? linhas[i] : std::string());
    Envia();
}

// Sends the two identification lines before a document is closed. A failure is ignored so that it
// cannot keep the document open.
void TBrioECFEpson::ImprimeLinhasPAF() {
    if ((fsPAF1 + fsPAF2).empty()) return;
    try {
        Cmd("0A23");
        fsEpsonComando->AddParamString(fsPAF1);
        fsEpsonComando->AddParamString(fsPAF2);
        Envia();
    } catch (const std::exception&) {
    }
}

// The order matters: consumer, note and identification lines belong to the open coupon, so they
// must go before "0A06" closes it.
void TBrioECFEpson::FechaCupom(const std::string& Observacao, int /*IndiceBMP*/) {
    if (!Consumidor().Enviado()) {
        try {
            EnviaConsumidor("0002");
        } catch (const std::exception&) {
        }
        // Marked even when the sending failed, so a repeated FechaCupom goes straight on to the
        // closing.
        Consumidor().SetEnviado(true);
    }
    EnviaObservacao(Observacao);
    ImprimeLinhasPAF();
    Cmd("0A06", "0001");
    Envia();
    LimpaCacheRetornos(true);
    fsEmPagamento = false;
    ArmazenaResposta({"NumCCF", "TotalPago", "TotalTroco"});
}

void TBrioECFEpson::CancelaCupom(int NumCOOCancelar) {
    // A printer that keeps asking to reverse linked receipts gets a bounded number of rounds.
    for (int tentativa = 0;; ++tentativa) {
        LimpaCacheRetornos(true);
        fsEmPagamento = false;
        try {
            Cmd("0A18", "0008");
            fsEpsonComando->AddParamInteger(1);
            Envia();
            ArmazenaResposta({"SubTotal", "ValorCancelado"});
            return;
        } catch (const EBrioECFErro& e) {
            // "0A15" means linked receipts stand in the way: they are reversed and the
            // cancellation is tried again, up to ten times. The eleventh refusal falls through to
            // the tests below and may end in the exception.
            if (Contem(e, "0A15") && tentativa < 10) {
                if (auto* comp = dynamic_cast<TBrioECF*>(Owner()))
                    comp->EstornaCCD(true);
                else
                    EstornaCCD(true);
                continue;
            }
            // If a report is what is open, closing it counts as the cancellation and the method
            // returns normally.
            if (Estado() == estRelatorio) {
                try {
                    FechaRelatorio();
                } catch (const std::exception&) {
                    // Built from the outer error's text on purpose: a plain rethrow here would
                    // pass on the failure of the closing instead of the reason the cancellation
                    // was refused.
                    throw EBrioECFErro(e.what());
                }
                (void)NumCOOCancelar;
                return;
            }
            throw;
        }
    }
}

// ---- Non-fiscal receipt ---------------------------------------------------------------------

void TBrioECFEpson::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) {
    // Without a document number the name and address are not used, and the consumer data already
    // held stays as it is.
    if (!rtl::Trim(CPF_CNPJ).empty()) Consumidor().AtribuiConsumidor(CPF_CNPJ, Nome, Endereco);
    if (Consumidor().Atribuido()) EnviaConsumidor("0001");
    Cmd("0E01");
    fsEpsonComando->AddParamString("");
    Envia();
    LimpaCacheRetornos(true);
}

void TBrioECFEpson::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& /*Obs*/) {
    Cmd("0E15");
    fsEpsonComando->AddParamString(CodCNF);
    fsEpsonComando->AddParamDouble(Valor, 2);
    Envia();
    LimpaCacheRetornos(true);
}

void TBrioECFEpson::CancelaItemNaoFiscal(int AItem) {
    Cmd("0E18", "0004");
    fsEpsonComando->AddParamInteger(AItem);
    Envia();
}

// A zero adjustment sends nothing. The extensions follow the sign as in SubtotalizaCupom, but the
// payment flag is not touched, since Estado consults it for fiscal coupons only.
void TBrioECFEpson::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& /*MensagemRodape*/) {
    if (DescontoAcrescimo == 0) return;
    Cmd("0E16", DescontoAcrescimo < 0 ? "0006" : "0007");
    fsEpsonComando->AddParamDouble(std::abs(DescontoAcrescimo), 2);
    Envia();
    LimpaCacheRetornos(true);
    ArmazenaResposta({"SubTotal"});
}

void TBrioECFEpson::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                             const std::string& Observacao, bool /*ImprimeVinculado*/) {
    Cmd("0E1A");
    fsEpsonComando->AddParamString(CodFormaPagto);
    fsEpsonComando->AddParamDouble(Valor, 2);
    fsEpsonComando->AddParamString(rtl::Copy(Observacao, 1, 40));
    fsEpsonComando->AddParamString(rtl::Copy(Observacao, 41, 40));
    Envia();
    LimpaCacheRetornos(true);
    ArmazenaResposta({"TotalAPagar", "TotalTroco"});
}

void TBrioECFEpson::FechaNaoFiscal(const std::string& Observacao, int /*IndiceBMP*/) {
    EnviaObservacao(Observacao);
    ImprimeLinhasPAF();
    Cmd("0E06", "0001");
    Envia();
    LimpaCacheRetornos(true);
}

void TBrioECFEpson::CancelaNaoFiscal() {
    Cmd("0E18", "0008");
    fsEpsonComando->AddParamInteger(1);
    Envia();
    LimpaCacheRetornos(true);
    ArmazenaResposta({"SubTotal", "ValorCancelado"});
}

// Issues a whole receipt in one call, going through the owning component when there is one and
// through the base class otherwise.
void TBrioECFEpson::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                      const std::string& Obs, int /*IndiceBMP*/) {
    auto* comp = dynamic_cast<TBrioECF*>(Owner());
    if (!comp) {
        TBrioECFClass::NaoFiscalCompleto(CodCNF, Valor, CodFormaPagto, Obs, 0);
        return;
    }
    comp->AbreNaoFiscal("", "", "");
    try {
        comp->RegistraItemNaoFiscal(CodCNF, Valor, "");
        // A failure in the subtotal or the payment is passed over; whether the receipt stands is
        // decided by the closing that follows.
        try {
            comp->SubtotalizaNaoFiscal(0, "");
            comp->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, "", false);
        } catch (const std::exception&) {
        }
        try {
            comp->FechaNaoFiscal(Obs, 0);
        } catch (const std::exception& e) {
            // On "0A27" the closing is repeated once without the note; other errors lead to the
            // cancellation below.
            if (!Contem(e, "0A27")) throw;
            comp->FechaNaoFiscal("", 0);
        }
    } catch (...) {
        // The open receipt is cancelled as well as possible. A failure of that is dropped, so the
        // rethrow below still delivers the error that started it.
        try {
            comp->CancelaNaoFiscal();
        } catch (const std::exception&) {
        }
        throw;
    }
}

namespace {
// The printer is addressed with another description for this receipt: "Suprimento", in any case
// and with blanks around it, becomes "FUNDO DE TROCO", and other texts pass unchanged. Both the
// operation and the lookup go through here, so they search for the same name.
std::string TrocaSuprimento(const std::string& d) {
    return rtl::UpperCase(rtl::Trim(d)) == "SUPRIMENTO" ? std::string("FUNDO DE TROCO") : d;
}
}  // namespace

void TBrioECFEpson::Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                               const std::string& DescricaoFPG, int IndiceBMP) {
    TBrioECFClass::Suprimento(Valor, Obs, TrocaSuprimento(DescricaoCNF), DescricaoFPG, IndiceBMP);
}

TBrioECFComprovanteNaoFiscal* TBrioECFEpson::AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                              bool IgnorarCase) {
    return TBrioECFClass::AchaCNFDescricao(TrocaSuprimento(Descricao), BuscaExata, IgnorarCase);
}

// ---- Reports and linked receipts ------------------------------------------------------------

void TBrioECFEpson::AbreRelatorioGerencial(int Indice) {
    Cmd("0E01", "0004");
    // Indexes below 2 all select report 1, so 0 or a negative number opens the first one.
    fsEpsonComando->AddParamInteger(Indice < 2 ? 1 : Indice);
    Envia();
    LimpaCacheRetornos(true);
}

// Sends the text line by line after wrapping it to the printer's width. The loop tests at the end,
// so empty text still sends one blank line, and "a\n\nb" sends three lines with the middle one
// blank.
void TBrioECFEpson::LinhasRelatorio(const std::string& Linha) {
    const std::string texto = TBrioECF::AjustaLinhas(Linha, fpColunas, 0);
    size_t ini = 0;
    do {
        const size_t fim = texto.find('\n', ini);
        const std::string l = texto.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
        ini = fim == std::string::npos ? texto.size() : fim + 1;
        try {
            Cmd("0E02");
            fsEpsonComando->AddParamString(l);
            Envia();
        } catch (const EBrioECFErro& e) {
            // On this code the report is closed before the error goes on; the caller still gets
            // the exception and the remaining lines are not sent.
            if (Contem(e, "0E01")) FechaRelatorio();
            throw;
        }
    } while (ini < texto.size());
}

void TBrioECFEpson::LinhaRelatorioGerencial(const std::string& Linha, int /*IndiceBMP*/) { LinhasRelatorio(Linha); }
void TBrioECFEpson::LinhaCupomVinculado(const std::string& Linha) { LinhasRelatorio(Linha); }

void TBrioECFEpson::AbreCupomVinculado(const std::string& /*COO*/, const std::string& CodFormaPagto,
                                       const std::string& /*CodComprovanteNaoFiscal*/, double Valor) {
    // An unknown payment form is refused here, before the receipt command is sent.
    if (!AchaFPGIndice(CodFormaPagto))
        throw EBrioECFErro("Forma de Pagamento: " + CodFormaPagto + " não foi cadastrada.");
    Cmd("0E30");
    fsEpsonComando->AddParamString(CodFormaPagto);
    fsEpsonComando->AddParamDouble(Valor, 2);
    fsEpsonComando->AddParamInteger(1);
    fsEpsonComando->AddParamString("");
    Envia();
    LimpaCacheRetornos(true);
}

// Asks for the state first and closes only if a report is really open, so it can be called when
// nothing is. The caches are cleared either way.
void TBrioECFEpson::FechaRelatorio() {
    if (Estado() == estRelatorio) {
        ImprimeLinhasPAF();
        Cmd("0E06", "0001");
        Envia();
    }
    LimpaCacheRetornos(true);
}

// Reverses linked receipts from the newest backwards and returns how many were done. If the last
// document is not such a receipt, it returns 0 without sending a reversal.
int TBrioECFEpson::EstornaCCD(bool Todos) {
    if (TipoUltimoDocumento() != docCCD) return 0;
    // Sent directly instead of through the cache, because the counters must be current. Both are
    // copied to integers, as the commands in the loop replace the reply.
    Cmd("0907");
    Envia();
    const int coo = rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(0)), 0);
    const int limite = rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(12)), 0);
    int n = 0;
    while (coo - n > limite) {
        Cmd("0E30", "0001");
        fsEpsonComando->AddParamString("");
        fsEpsonComando->AddParamString("");
        fsEpsonComando->AddParamString("");
        fsEpsonComando->AddParamInteger(coo - n);
        Envia();
        // A reversal opens a document of its own, which has to be closed before the next one can
        // start.
        FechaRelatorio();
        ++n;
        if (!Todos) break;
    }
    return n;
}

// ---- Other operations -----------------------------------------------------------------------

void TBrioECFEpson::AbreGaveta() {
    Cmd("0707", "0000");
    Envia();
    Cmd("0707", "0001");
    Envia();
}

void TBrioECFEpson::PulaLinhas(int NumLinhas) {
    Cmd("0701");
    // Zero stands for the configured spacing between coupons.
    fsEpsonComando->AddParamInteger(NumLinhas == 0 ? fsLinhasEntreCupons : NumLinhas);
    Envia();
}

void TBrioECFEpson::CortaPapel(bool /*CorteParcial*/) {
    Cmd("0702");
    Envia();
    Dorme(100);
}

// Changes the operator only when the name differs, ignoring case and outer blanks. If the current
// name cannot be read it counts as empty. Errors are swallowed throughout, so the caller is not
// told when the change failed.
void TBrioECFEpson::IdentificaOperador(const std::string& Nome) {
    std::string atual;
    try {
        Cmd("0551");
        Envia();
        atual = rtl::UpperCase(rtl::Trim(fsEpsonResposta->Param(0)));
    } catch (const std::exception&) {
    }
    if (atual == rtl::UpperCase(rtl::Trim(Nome))) return;
    try {
        Cmd("0550", "0001");
        fsEpsonComando->AddParamString(rtl::LeftStr(Nome, 20));
        Envia();
        LimpaCacheRetornos(true);
        // The printer takes a moment to accept commands again; wait for it, up to 10 s.
        for (int i = 0; i < 100; ++i) {
            try {
                // Without this a "0907" reply kept from the previous round would answer NumCupom,
                // and the loop would learn nothing about the printer.
                LimpaCacheRetornos(false);
                if (!NumCupom().empty()) break;
            } catch (const std::exception&) {
            }
            Dorme(100);
        }
    } catch (const std::exception&) {
    }
}

// Only stores the texts, each cut to 42; they reach the printer when a document is closed, through
// ImprimeLinhasPAF. The MD5 goes on the first line and the name on the second.
void TBrioECFEpson::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    fsPAF1 = MD5.substr(0, 42);
    fsPAF2 = rtl::LeftStr(NomeVersao, 42);
}

std::string TBrioECFEpson::PAF() { return PadR(fsPAF1, 42) + "|" + PadR(fsPAF2, 42); }

// After the base class has done its part, a printer that is still not free gets command "0210" and
// half a second to settle. Errors are ignored and the state is not checked again, so callers who
// need a free printer must ask Estado.
void TBrioECFEpson::CorrigeEstadoErro(bool Reducao) {
    TBrioECFClass::CorrigeEstadoErro(Reducao);
    try {
        if (Estado() != estLivre) {
            Cmd("0210");
            Envia();
            Dorme(500);
        }
    } catch (const std::exception&) {
    }
    LimpaCacheRetornos(true);
}

// ---- X and Z, fiscal memory -----------------------------------------------------------------

void TBrioECFEpson::LeituraX() {
    // When the printer demands an X reading before it will sell, a different command has to be
    // used for it.
    Cmd(Estado() == estRequerX ? "0805" : "0802");
    // Printing takes time before the answer comes, hence the longer wait; EnviaComando_ECF applies
    // it only if it exceeds the current timeout.
    fsEpsonComando->SetTimeOut(fsTempoInicioMsg + 2);
    Envia();
    LimpaCacheRetornos(true);
}

// Fetches the X reading as text in blocks: extension "0001" asks for the first and "0003" for the
// next ones. In each reply the lines start at index 2 and index 1 holds "S" while more follow. A
// failure on the first block reaches the caller, but one on a later block ends the loop and keeps
// the lines read so far.
void TBrioECFEpson::LeituraXSerial(rtl::TStringList& Linhas) {
    Cmd("0802", "0001");
    Envia();
    Dorme(200);
    Linhas.Clear();
    while (fsEpsonResposta->Params().size() > 1) {
        const auto& p = fsEpsonResposta->Params();
        for (size_t i = 2; i < p.size(); ++i) Linhas.Add(p[i]);
        if (p[1] != "S") break;
        try {
            Cmd("0802", "0003");
            Envia();
        } catch (const std::exception&) {
            break;
        }
    }
    LimpaCacheRetornos(true);
}

void TBrioECFEpson::ReducaoZ(rtl::TDateTime DataHora) { ReducaoZ(DataHora, 0); }

// The printer may keep refusing; after a few rounds its last answer goes to the caller.
void TBrioECFEpson::ReducaoZ(rtl::TDateTime DataHora, int Tentativas) {
    if (DataHora != 0) {
        // The parameter hides the method of the same name, so this-> is needed to ask the printer
        // for its clock.
        const rtl::TDateTime agora = this->DataHora();
        const rtl::TDateTime ini = rtl::IncSecond(agora, -300), fim = rtl::IncSecond(agora, 300);
        // The requested time is held within five minutes of the printer's clock: at 10:00:00, a
        // request for 10:07:00 is sent as 10:05:00. A value of 0 means no time was given and skips
        // this.
        if (DataHora < ini) DataHora = ini;
        if (DataHora > fim) DataHora = fim;
    }
    try {
        if (DataHora != 0) {
            Cmd("0801", "0001");
            fsEpsonComando->AddParamDateTime(DataHora, 'D');
            fsEpsonComando->AddParamDateTime(DataHora, 'H');
        } else {
            Cmd("0801");
            fsEpsonComando->AddParamString("");
            fsEpsonComando->AddParamString("");
        }
        fsEpsonComando->SetTimeOut(fsTempoInicioMsg + 30);
        Envia();
    } catch (const EBrioECFErro& e) {
        // The count starts at 0 and the sixth refusal is passed on, so at most six attempts are
        // made.
        if (Tentativas >= 5) throw;
        // For these two codes the command is repeated without date and time, which leaves them to
        // the printer. On "0102" an open coupon is cancelled first and the same time is tried
        // again.
        if (Contem(e, "0107") || Contem(e, "0503")) {
            ReducaoZ(0, Tentativas + 1);
        } else if (Contem(e, "0102")) {
            CancelaCupom(0);
            ReducaoZ(DataHora, Tentativas + 1);
        } else {
            throw;
        }
    }
    LimpaCacheRetornos(true);
}

// Takes rates and totals from the "090D" reply that is current at this moment, so it must run
// before another command is sent. Pairs begin at index 25: "1800" and "12345" mean 18.00 with a
// total of 123.45. An incomplete last pair is skipped, and so is a rate missing from the rate
// table.
void TBrioECFEpson::AliquotasRZ(char Tipo) {
    const auto& p = fsEpsonResposta->Params();
    for (size_t i = 25; i + 1 < p.size(); i += 2) {
        TBrioECFAliquota* a = TBrioECFClass::AchaICMSAliquota(Valor100(p[i]), Tipo);
        if (!a) continue;
        // The total of the reduction goes into a copy, so the entry in the driver's own rate table
        // keeps its current total.
        auto copia = std::make_unique<TBrioECFAliquota>();
        copia->Assign(*a);
        copia->Total = Valor100(p[i + 1]);
        DadosReducaoZClass().AdicionaAliquota(std::move(copia));
    }
}

std::string TBrioECFEpson::DadosUltimaReducaoZ() {
    PreencheIdentificacaoDadosRZ();
    // Asked for before "090D", because loading the rate table sends a command that would replace
    // the reply AliquotasRZ is reading.
    Aliquotas();
    TBrioECFComponenteBase* comp = Owner();
    // Movement date, state and counter are all fetched before "090D" for the same reason: r below
    // refers to the shared reply, and a command in between would change what it reads.
    rtl::TDateTime movimento = comp->DataMovimento();
    const TBrioECFEstado estado = dynamic_cast<TBrioECF*>(comp) ? dynamic_cast<TBrioECF*>(comp)->Estado() : Estado();
    const std::string crz = comp->NumCRZ();

    Cmd("090D");
    fsEpsonComando->AddParamInteger(rtl::StrToIntDef(rtl::Trim(crz), 0));
    Envia();
    TBrioECFDadosRZ& rz = DadosReducaoZClass();
    const TBrioECFEpsonResposta& r = *fsEpsonResposta;
    auto inteiro = [&](size_t n) { return rtl::StrToIntDef(rtl::Trim(r.Param(n)), 0); };
    auto valor = [&](size_t n) { return Valor100(r.Param(n)); };
    rz.CRZ = inteiro(0);
    rz.COO = inteiro(1);
    rz.CRO = inteiro(2);
    rz.ValorVendaBruta = valor(3);
    rz.SubstituicaoTributariaICMS = valor(4);
    rz.IsentoICMS = valor(5);
    rz.NaoTributadoICMS = valor(6);
    rz.SubstituicaoTributariaISSQN = valor(7);
    rz.IsentoISSQN = valor(8);
    rz.NaoTributadoISSQN = valor(9);
    rz.CancelamentoICMS = valor(10);
    rz.CancelamentoISSQN = valor(11);
    rz.CancelamentoOPNF = valor(12);
    rz.DescontoICMS = valor(13);
    rz.DescontoISSQN = valor(14);
    rz.DescontoOPNF = valor(15);
    rz.AcrescimoICMS = valor(16);
    rz.AcrescimoISSQN = valor(17);
    rz.AcrescimoOPNF = valor(18);
    rz.TotalOperacaoNaoFiscal = valor(21);
    const rtl::TDateTime emissao = DataHoraCampos(r.Param(22), r.Param(23));
    rz.ValorGrandeTotal = valor(24);
    // Corrects the movement date when the last reduction was issued before the movement now
    // reported and the printer is neither blocked nor waiting for an X. If the days differ, the
    // issue time is taken. On the same day, say issued at 08:00 with a movement of 08:30, the
    // result is one millisecond before midnight, which falls on the previous day.
    if (estado != estBloqueada && estado != estRequerX && emissao < movimento) {
        if (rtl::DateOf(emissao) != rtl::DateOf(movimento))
            movimento = emissao;
        else
            movimento = rtl::DateOf(movimento) - 1.0 / 86400000.0;
    }
    rz.SetDataDoMovimento(movimento);
    rz.DataHoraEmissao = emissao;
    AliquotasRZ('T');

    // The second part replaces the reply, so every total above and the 'T' rates must have been
    // taken by now. This one supplies the 'S' rates.
    Cmd("090D", "0001");
    fsEpsonComando->AddParamInteger(rtl::StrToIntDef(rtl::Trim(crz), 0));
    Envia();
    AliquotasRZ('S');
    // Comes last, once the totals and both groups of rates are in place.
    rz.CalculaValoresVirtuais();
    return rz.MontaDadosReducaoZ();
}

// The command has four range fields: reductions in the first two, dates in the last two, and the
// unused pair goes out empty. Reductions 10 to 20 are sent as "10", "20", "", "".
void TBrioECFEpson::ComandoMF(const std::string& Extensao, const std::string& Ini, const std::string& Fim,
                              bool PorData) {
    Cmd("0910", Extensao);
    fsEpsonComando->AddParamString(PorData ? "" : Ini);
    fsEpsonComando->AddParamString(PorData ? "" : Fim);
    fsEpsonComando->AddParamString(PorData ? Ini : "");
    fsEpsonComando->AddParamString(PorData ? Fim : "");
    Envia();
}

// The extensions form a small table: "0000" is the full reading by reduction, adding 1 switches to
// dates and adding 2 makes it simplified, so simplified by date is "0003".
void TBrioECFEpson::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    ComandoMF(Simplificada ? "0003" : "0001", rtl::FormatDateTime("ddmmyyyy", DataInicial),
              rtl::FormatDateTime("ddmmyyyy", DataFinal), true);
    LimpaCacheRetornos(true);
}

void TBrioECFEpson::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    ComandoMF(Simplificada ? "0002" : "0000", std::to_string(ReducaoInicial), std::to_string(ReducaoFinal), false);
    LimpaCacheRetornos(true);
}

// Reads the fiscal memory as text, block after block, repeating the same range with ExtProx. Here
// the "S" that announces more is the last field and all those before it are lines, unlike
// LeituraXSerial. An error after the first block ends the loop with the lines already collected.
void TBrioECFEpson::LeituraMFSerial(const std::string& Ext1, const std::string& ExtProx, const std::string& Ini,
                                    const std::string& Fim, bool PorData, rtl::TStringList& Linhas) {
    ComandoMF(Ext1, Ini, Fim, PorData);
    Dorme(200);
    Linhas.Clear();
    while (fsEpsonResposta->Params().size() > 1) {
        const auto& p = fsEpsonResposta->Params();
        for (size_t i = 0; i + 1 < p.size(); ++i) Linhas.Add(p[i]);
        if (p.back() != "S") break;
        try {
            ComandoMF(ExtProx, Ini, Fim, PorData);
        } catch (const std::exception&) {
            break;
        }
    }
}

void TBrioECFEpson::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                               rtl::TStringList& Linhas, bool Simplificada) {
    // The text versions add 8 to the printing extensions for the first block, and another 4 for
    // the following ones: simplified by date is "0003" printed, "000B" first and "000F" next.
    LeituraMFSerial(Simplificada ? "000B" : "0009", Simplificada ? "000F" : "000D",
                    rtl::FormatDateTime("ddmmyyyy", DataInicial), rtl::FormatDateTime("ddmmyyyy", DataFinal), true,
                    Linhas);
}

void TBrioECFEpson::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                               bool Simplificada) {
    LeituraMFSerial(Simplificada ? "000A" : "0008", Simplificada ? "000E" : "000C", std::to_string(ReducaoInicial),
                    std::to_string(ReducaoFinal), false, Linhas);
}

// ---- Tables ---------------------------------------------------------------------------------

void TBrioECFEpson::CarregaAliquotas() {
    // Must come first: the loop below adds to fpAliquotas, which is not created here.
    TBrioECFClass::CarregaAliquotas();
    try {
        Cmd("0542");
        Envia();
        const auto& p = fsEpsonResposta->Params();
        // The reply holds three fields per rate: index, rate and total. With seven fields, two
        // rates are read and the odd one is ignored.
        for (size_t i = 0; i + 3 <= p.size(); i += 3) {
            auto a = std::make_unique<TBrioECFAliquota>();
            a->Indice = p[i];
            a->SetTipo(p[i].empty() ? ' ' : p[i][0]);
            a->Aliquota = Valor100(p[i + 1]);
            a->Total = Valor100(p[i + 2]);
            fpAliquotas->Add(std::move(a));
        }
    } catch (...) {
        // A half-filled table is thrown away, so later lookups do not work with a list that lacks
        // rates. The other tables below do the same.
        fpAliquotas.reset();
        throw;
    }
}

void TBrioECFEpson::ProgramaAliquota(double Aliquota, char Tipo, const std::string& /*Posicao*/) {
    Cmd("0540", (Tipo == 'S' || Tipo == 's') ? "0001" : "0000");
    fsEpsonComando->AddParamDouble(Aliquota, 2);
    Envia();
    // The table is read again, since the index of the new rate is given by the printer and not
    // known here.
    CarregaAliquotas();
    LimpaCacheRetornos(true);
}

// Rewrites the caller's code into the printer's form before the lookup, so AliquotaICMS comes back
// changed. "SF", "SN" and "SI" become "FS", "NS" and "IS"; other codes starting with S or T get a
// "T" in front and keep two characters after the letter, so "T01" gives "TT01" and "S03" gives
// "TS03".
TBrioECFAliquota* TBrioECFEpson::AchaICMSAliquota(std::string& AliquotaICMS) {
    const std::string ini = rtl::UpperCase(AliquotaICMS.substr(0, 2));
    if (ini == "SF")
        AliquotaICMS = "FS";
    else if (ini == "SN")
        AliquotaICMS = "NS";
    else if (ini == "SI")
        AliquotaICMS = "IS";
    else if (!AliquotaICMS.empty() && (ini[0] == 'S' || ini[0] == 'T'))
        AliquotaICMS = "T" + AliquotaICMS.substr(0, 1) + AliquotaICMS.substr(1, 2);
    TBrioECFAliquota* r = TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
    if (!AliquotaICMS.empty()) {
        const char c = AliquotaICMS[0];
        // Codes for these three letters go back without a number: "F1" becomes "F" and "NS2"
        // becomes "NS".
        if (c == 'F' || c == 'I' || c == 'N')
            AliquotaICMS = AliquotaICMS.substr(0, (AliquotaICMS.size() > 1 && AliquotaICMS[1] == 'S') ? 2 : 1);
    }
    return r;
}

void TBrioECFEpson::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    // Used when the printer does not say how many forms it has; the positions are then tried up to
    // the bound below.
    int conta = 20;
    try {
        Cmd("0901");
        Envia();
        conta = rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(0)), 20);
    } catch (const std::exception&) {
        conta = 20;
    }
    try {
        // A bound on the positions tried, should the printer answer "090C" to every one.
        for (int pos = 1, lidas = 0; lidas < conta && pos <= 99; ++pos) {
            try {
                Cmd("050D");
                fsEpsonComando->AddParamInteger(pos);
                Envia();
            } catch (const EBrioECFErro& e) {
                // An unused position is skipped and not counted. With three forms at 1, 2 and 5,
                // positions 3 and 4 are passed over and the loop ends after 5.
                if (Contem(e, "090C")) continue;
                throw;
            }
            auto f = std::make_unique<TBrioECFFormaPagamento>();
            f->Indice = std::to_string(pos);
            f->Descricao = fsEpsonResposta->Param(0);
            f->PermiteVinculado = fsEpsonResposta->Param(1) == "S";
            fpFormasPagamentos->Add(std::move(f));
            ++lidas;
        }
    } catch (...) {
        fpFormasPagamentos.reset();
        throw;
    }
}

void TBrioECFEpson::LerTotaisFormaPagamento() {
    for (TBrioECFFormaPagamento* f : FormasPagamento()) {
        Cmd("0902");
        fsEpsonComando->AddParamString(f->Indice);
        Envia();
        f->Total = Valor100(fsEpsonResposta->Param(1));
    }
}

// Programs a payment form at the given position, or at a free one when the position is missing or
// outside 1 to 20.
void TBrioECFEpson::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado,
                                           const std::string& Posicao) {
    int pos = rtl::StrToIntDef(rtl::Trim(Posicao), 0);
    if (pos < 1 || pos > 20) {
        pos = 0;
        // The automatic search starts at 2, so position 1 is used only on request. With 2 and 3
        // taken, the form goes to 4.
        for (int p = 2; p <= 20 && pos == 0; ++p)
            if (!AchaFPGIndice(std::to_string(p))) pos = p;
        if (pos == 0) throw EBrioECFErro("Não há espaço para programar novas Formas de Pagamento");
    }
    const std::string desc = rtl::LeftStr(Descricao, 15);
    Cmd("050C", PermiteVinculado ? "0001" : "0000");
    fsEpsonComando->AddParamInteger(pos);
    fsEpsonComando->AddParamString(desc);
    Envia();
    // A table already loaded gets the new entry directly, which spares reading every position
    // again; one not yet loaded is left alone, to be read from the printer later.
    if (fpFormasPagamentos) {
        auto f = std::make_unique<TBrioECFFormaPagamento>();
        f->Indice = std::to_string(pos);
        f->Descricao = desc;
        f->PermiteVinculado = PermiteVinculado;
        fpFormasPagamentos->Add(std::move(f));
    }
    LimpaCacheRetornos(true);
}

void TBrioECFEpson::CarregaComprovantesNaoFiscais() {
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    try {
        for (int pos = 1; pos <= 20; ++pos) {
            try {
                Cmd("0902", "0001");
                fsEpsonComando->AddParamInteger(pos);
                Envia();
            } catch (const EBrioECFErro& e) {
                // Code "0701" marks a position with no receipt programmed, so the scan goes on; a
                // reply with fewer than three fields is passed over as well. Other errors drop the
                // whole table.
                if (Contem(e, "0701")) continue;
                throw;
            }
            if (fsEpsonResposta->Params().size() < 3) continue;
            auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
            c->Indice = std::to_string(pos);
            c->Descricao = fsEpsonResposta->Param(0);
            c->Total = Valor100(fsEpsonResposta->Param(1));
            c->Contador = rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(2)), 0);
            fpComprovantesNaoFiscais->Add(std::move(c));
        }
    } catch (...) {
        fpComprovantesNaoFiscais.reset();
        throw;
    }
}

void TBrioECFEpson::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& /*Tipo*/,
                                                 const std::string& /*Posicao*/) {
    Cmd("0572");
    fsEpsonComando->AddParamString(Descricao);
    Envia();
    // The printer chooses the position, so the table is read back to learn it.
    CarregaComprovantesNaoFiscais();
    LimpaCacheRetornos(true);
}

void TBrioECFEpson::CarregaRelatoriosGerenciais() {
    TBrioECFClass::CarregaRelatoriosGerenciais();
    try {
        Cmd("0901", "0002");
        Envia();
        // An answer that is not a number gives 0 and an empty table. Unlike the payment forms, the
        // positions are taken as consecutive from 1, and an error on one of them drops the table.
        const int conta = rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(0)), 0);
        for (int n = 1; n <= conta; ++n) {
            Cmd("0902", "0002");
            fsEpsonComando->AddParamInteger(n);
            Envia();
            auto r = std::make_unique<TBrioECFRelatorioGerencial>();
            r->Indice = std::to_string(n);
            r->Descricao = fsEpsonResposta->Param(0);
            r->Contador = rtl::StrToIntDef(rtl::Trim(fsEpsonResposta->Param(1)), 0);
            fpRelatoriosGerenciais->Add(std::move(r));
        }
    } catch (...) {
        fpRelatoriosGerenciais.reset();
        throw;
    }
}

void TBrioECFEpson::ProgramaRelatorioGerencial(std::string& Descricao, const std::string& /*Posicao*/) {
    // Read again so that the duplicate test below compares with what the printer holds now.
    CarregaRelatoriosGerenciais();
    // Trimmed and cut before the search, so the comparison uses the text that would be stored:
    // "Relatorio Gerencial Diario" is checked as "Relatorio Geren". The caller gets the shortened
    // text back.
    Descricao = rtl::LeftStr(rtl::Trim(Descricao), 15);
    if (AchaRGDescricao(Descricao, true, true))
        throw EBrioECFErro("Relatório Gerencial (" + Descricao + ") já existe.");
    Cmd("0570", "0000");
    fsEpsonComando->AddParamString(PadR(Descricao, 15));
    Envia();
    CarregaRelatoriosGerenciais();
}

void TBrioECFEpson::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }

void TBrioECFEpson::MudaHorarioVerao(bool /*EHorarioVerao*/) {
    Cmd("0510");
    Envia();
}

std::string TBrioECFEpson::TraduzirTag(const std::string& ATag) { return TraduzirTagEpson(ATag, this); }

std::string TBrioECFEpson::TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) {
    return TraduzirTagBlocoEpson(ATag, Conteudo, this);
}

// ---- Registration ---------------------------------------------------------------------------

void RegistraDriverEpson() {
    TBrioECF::RegistraDriver(ecfEpson, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFEpson>(AOwner);
    });
    TBrioECFEscECF::RegistraTagsFabricante(
        ecfEpson, {[](const std::string& ATag, TBrioECFClass* ECF) { return TraduzirTagEpson(ATag, ECF); },
                   [](const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF) {
                       return TraduzirTagBlocoEpson(ATag, Conteudo, ECF, true);
                   }});
}

}  // namespace ecf
