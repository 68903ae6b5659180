/*
 * Drives a fiscal printer over a serial port by turning calls into command texts with "|" between
 * fields and cutting the answers apart by fixed character positions. A command is framed with a
 * sequence number, sent until the printer acknowledges it, and its reply arrives as blocks that
 * VerificaFimLeitura checks, answers and collects in fsRespostasComando. Queries of registers
 * ("34|...") go through a cache that a command outside the "34" family empties, so neighbouring
 * getters can share one exchange. Ativar must run first: it reads the protocol letter, decimals
 * and column width on which later commands depend. The loaded tables (rates, payment forms,
 * reports, receipts) are built from registers on demand and dropped after programming a new entry.
 */
#include "ecf_drivers/BrioECFSwedaSTX.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFSwedaSTXProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace stx = swedastx;

namespace {

void Dorme(int ms) {
    // Zero and negative times return at once.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Characters De (1-based) to De+Tamanho-1 of S; what lies past the end is missing.
std::string Copia(const std::string& S, size_t De, size_t Tamanho) {
    // The test must come before substr: position 0 would wrap to a huge offset, and a start beyond
    // the end would throw. Copia("ABCDE", 4, 5) gives "DE", so callers can get fewer characters
    // than they asked for.
    if (De == 0 || De > S.size()) return {};
    return S.substr(De - 1, Tamanho);
}

// Position is 1-based and 0 stands for a missing character, so flag tests on a short reply find
// the bits clear. The unsigned cast keeps values above 127 from turning negative before Bit shifts
// them.
unsigned char Byte(const std::string& S, size_t Pos) {
    return Pos >= 1 && Pos <= S.size() ? static_cast<unsigned char>(S[Pos - 1]) : 0;
}

// Bits count from 0 at the low end: for 32, bit 5 is set and the others are clear.
bool Bit(unsigned valor, int bit) { return (valor >> bit & 1u) != 0; }

// The value with exactly Decimais decimals and a decimal comma, no grouping.
std::string FormataValor(int Decimais, double Valor) {
    // With 2 decimals, 1234.5 becomes "1234,50". A negative number of decimals counts as 0, and
    // snprintf cuts the text at 63 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, Decimais), Valor);
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Padded with blanks or cut to n characters.
std::string Pad(const std::string& s, size_t n) { return rtl::PadRight(s, static_cast<int>(n)); }

// In this format "nn" is minutes and "zzz" milliseconds.
std::string Hora() { return rtl::FormatDateTime("hh:nn:ss:zzz", rtl::Now()); }

}  // namespace

// ---- Cache ---------------------------------------------------------------------------------------

int TBrioECFSwedaCache::AchaSecao(const std::string& Secao) const {
    // Linear search with an exact, case-sensitive match. Should a section be present twice, the
    // earlier entry wins.
    for (size_t i = 0; i < fItens.size(); ++i)
        if (fItens[i]->FSecao == Secao) return static_cast<int>(i);
    return -1;
}

// The cache takes ownership and does not look for an existing entry of the same section;
// RetornaInfoECF avoids duplicates by searching first.
int TBrioECFSwedaCache::Add(std::unique_ptr<TBrioECFSwedaInfo34> Item) {
    fItens.push_back(std::move(Item));
    return static_cast<int>(fItens.size()) - 1;
}

void TBrioECFSwedaCache::SetObject(int Indice, std::unique_ptr<TBrioECFSwedaInfo34> Item) {
    // The previous item at this index is destroyed. A bad index throws through at(); a negative
    // one becomes huge in the cast and is caught the same way.
    fItens.at(static_cast<size_t>(Indice)) = std::move(Item);
}

// ---- Driver --------------------------------------------------------------------------------------

TBrioECFSwedaSTX::TBrioECFSwedaSTX(TBrioECFComponenteBase* AOwner)
    : TBrioECFClass(AOwner), fsSEQ(stx::SEQ_INICIAL), fsCache34(std::make_unique<TBrioECFSwedaCache>()) {
    // A null device is tolerated here; Ativar is where its absence is refused.
    if (fpDevice) fpDevice->SetHandShake(device::TBrioHandShake::hsDTR_DSR);
    fpPaginaDeCodigo = 1252;
    fpModeloStr = "SwedaSTX";
    fpRFDID = "SW";
    fpIdentificaConsumidorRodape = true;
}

TBrioECFSwedaSTX::~TBrioECFSwedaSTX() = default;

void TBrioECFSwedaSTX::Loga(const std::string& Texto) { GravaLog("   " + Hora() + " " + Texto, true); }

std::string TBrioECFSwedaSTX::MontaFrame(const std::string& cmd) {
    // An empty command uses up no sequence number. Otherwise fsSEQ advances before framing and
    // afterwards holds the number of the frame in flight, which VerificaFimLeitura compares with
    // the reply. Building another frame therefore makes a late reply to the previous one count as
    // foreign.
    if (cmd.empty()) return {};
    fsSEQ = stx::ProximaSequencia(fsSEQ);
    return stx::MontaFrame(cmd, fsSEQ);
}

// ---- Activation ----------------------------------------------------------------------------------

void TBrioECFSwedaSTX::Ativar() {
    // A second call on an active driver changes nothing.
    if (fpAtivo) return;
    // Checked before the base activation runs, so a wrong port type fails without activating
    // anything.
    if (!fpDevice || !fpDevice->IsSerialPort())
        throw EBrioECFErro("A impressora: " + ModeloStr() + " requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
    TBrioECFClass::Ativar();
    // What an earlier session left must go before the first query: a filled cache would answer
    // "I1" from the previous connection and no exchange would take place.
    fsVerProtocolo.clear();
    fsSubModelo.clear();
    fsApplicationPath = rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath());
    fsCache34->Clear();
    fsRespostasComando.clear();
    fsFalhasRX = 0;
    fsPoucoPapel = false;
    // Used as it stands when register R2 below gives no usable width.
    fpColunas = 56;
    fpMFD = true;
    fpTermica = true;
    // The driver is already active from here on, so a failure of any kind deactivates it again
    // before the exception passes on.
    try {
        // Character 82 of I1 is the protocol letter. VendeItem, CortaPapel and TraduzirTagBloco
        // compare it as text to choose a command form, so a blank one ends the activation.
        fsVerProtocolo = rtl::Trim(Copia(RetornaInfoECF("I1"), 82, 1));
        if (fsVerProtocolo.empty()) throw EBrioECFNaoInicializado("Erro inicializando a impressora " + ModeloStr());

        const std::string h2 = RetornaInfoECF("H2");
        // Characters 10 and 11 are two "S" flags worth 2 and 1: "SN" gives 2 decimals, "SS" gives
        // 3, "NN" gives 0.
        fpDecimaisPreco = (Byte(h2, 10) == 'S' ? 2 : 0) + (Byte(h2, 11) == 'S' ? 1 : 0);

        const std::string u2 = RetornaInfoECF("U2");
        // Only a leading digit is taken; with other content the previous number of quantity
        // decimals stays.
        if (!u2.empty() && u2[0] >= '0' && u2[0] <= '9') fpDecimaisQtd = u2[0] - '0';

        // The width is optional: a failure in this query is swallowed and does not end the
        // activation.
        try {
            const std::string r2 = RetornaInfoECF("R2");
            // Character 36 tells which of two character widths applies: "A" selects the one at 37,
            // anything else the one at 41.
            const int largCar = rtl::StrToIntDef(Copia(r2, Byte(r2, 36) == 'A' ? 37 : 41, 2), 0);
            const int largLinha = rtl::StrToIntDef(Copia(r2, 45, 4), 0);
            // Integer division of line width by character width, for example 576 / 12 = 48
            // columns. The two tests avoid a division by zero and a result of zero columns.
            if (largCar > 0 && largLinha / largCar > 0) fpColunas = largLinha / largCar;
        } catch (const std::exception&) {
        }
    } catch (...) {
        Desativar();
        throw;
    }
}

// ---- Exchange ------------------------------------------------------------------------------------

std::string TBrioECFSwedaSTX::EnviaComando_ECF(const std::string& cmd) {
    // Cleared before anything is sent, so that after a failure no caller can take the previous
    // command's reply for this one's.
    fpComandoEnviado.clear();
    fpRespostaComando.clear();
    fsRespostasComando.clear();
    fsFalhasRX = 0;
    fsPoucoPapel = false;

    // Only the bare "34" is a status request. "34|I1" and the like are register queries whose
    // character 12 is data, not flags.
    const bool pedidoStatus = cmd == "34";
    // A command outside the "34" family may change totals, counters or settings, so cached
    // registers are dropped before it goes out, even if it then fails.
    if (cmd.substr(0, 2) != "34") fsCache34->Clear();

    // Built once, outside the loop, so a repeated transmission carries the same sequence number.
    const std::string frame = MontaFrame(cmd);
    device::TBlockSerial& serial = fpDevice->Serial();
    serial.SetDeadlockTimeout(2000);

    uint8_t ack = 0;
    int falhas = 0;
    // Left only by an ACK or by an exception.
    while (ack != stx::ACK) {
        ack = 0;
        // Old bytes must go before sending, or one of them would be read as the acknowledgement of
        // this frame.
        serial.Purge();
        if (!TransmitirComando(frame)) continue;
        try {
            // TimeOut() is in seconds and RecvByte takes milliseconds. A timeout exception is
            // turned into 0, which is then handled like the other failures.
            ack = serial.RecvByte(TimeOut() * 1000);
        } catch (const std::exception&) {
            ack = 0;
        }
        GravaLog("   " + Hora() + " RX <- ACK = " + std::to_string(ack) + " Falha: " + std::to_string(falhas));
        // The three failures are thrown and caught on the spot so that they share one retry path
        // and differ only in the message.
        try {
            if (ack == 0) throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não responde (ACK = 0)");
            if (ack == stx::NAK)
                throw EBrioECFSemResposta("Impressora " + ModeloStr() + " não reconheceu o Comando\r\n (ACK = 21). Falha: " +
                                          std::to_string(falhas));
            if (ack != stx::ACK)
                throw EBrioECFSemResposta("Erro. Resposta da Impressora " + ModeloStr() + " inválida\r\n (ACK = " +
                                          std::to_string(ack) + ")");
        } catch (const EBrioECFSemResposta& e) {
            serial.Purge();
            ++falhas;
            // Failures 1 and 2 are repeated silently after 100 ms; the third one asks the user. A
            // yes tries again, but falhas is not reset, so the next failure asks at once. A no
            // passes the exception on.
            if (falhas < 3) {
                Dorme(100);
                continue;
            }
            if (ConfirmaRetentar(std::string(e.what()) +
                                     "\r\n\r\nSe o problema persistir, verifique os cabos, ou\r\n"
                                     "experimente desligar a impressora durante 5 seg,\r\n"
                                     "liga-la novamente, e repetir a operação...",
                                 "LerACK"))
                continue;
            throw;
        }
    }

    // Set only after the ACK: while it is empty, the printer has not taken the command.
    fpComandoEnviado = frame;
    LeRespostaComando();

    // Characters 6 to 9 are the result code. It has to be read here, because the next statement
    // replaces the reply with the joined blocks.
    const std::string codigo = Copia(fpRespostaComando, 6, 4);
    fpRespostaComando = stx::RemoveBlocosStatus(fsRespostasComando);

    // Stays -1 unless the code is exactly four digits, which also keeps stoi from throwing.
    int cod = -1;
    if (codigo.size() == 4 && std::all_of(codigo.begin(), codigo.end(), [](char c) { return c >= '0' && c <= '9'; }))
        cod = std::stoi(codigo);
    // An empty description means success; a non-empty one makes the reply an error.
    const std::string texto = stx::DescricaoErro(cod);
    if (!texto.empty()) {
        const std::string erro = "Erro retornado pela Impressora: " + ModeloStr() + "\r\n\r\nErro (" + codigo + ") " + texto;
        // Code 0125 goes to TrataFimDePapel instead of the general exception.
        if (rtl::Trim(codigo) == "0125")
            TrataFimDePapel();
        else
            throw EBrioECFSemResposta(erro);
    } else {
        if (pedidoStatus) {
            // Character 12 of the status carries the paper flags. Bit 6 goes to TrataFimDePapel;
            // bit 5 is only a warning, and it is combined with "or" because a block with code 217
            // may already have set fsPoucoPapel during the reading.
            const unsigned flags = Byte(fpRespostaComando, 12);
            if (Bit(flags, 6))
                TrataFimDePapel();
            else
                fsPoucoPapel = fsPoucoPapel || Bit(flags, 5);
        }
        if (fsPoucoPapel) AvisaPoucoPapel();
        Dorme(IntervaloAposComando());
    }
    return stx::ExpandeRepeticoes(fpRespostaComando);
}

// Handles at most one block per call, the first in Retorno: checks it, answers ACK or NAK, and
// returns true when it ends the reply. A final block stays in Retorno for the caller to read; one
// that does not end the reply is removed so that the next call finds the following block.
bool TBrioECFSwedaSTX::VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) {
    if (Retorno.size() < 5) return false;
    const size_t stxPos = Retorno.find(stx::STX);
    if (stxPos == std::string::npos) return false;
    // Bytes ahead of the first STX are dropped, because the block length used below counts from
    // the start of the text.
    if (stxPos > 0) Retorno.erase(0, stxPos);

    const stx::TBloco b = stx::LeBloco(Retorno);
    // A partial block gets no answer and stays in Retorno until more bytes arrive.
    if (!b.Completo) return false;
    const std::string bloco = Retorno.substr(0, b.Tamanho);

    // A whole block restarts the deadline, even when it is refused below, since it shows that the
    // printer is still talking.
    TempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
    GravaLog(std::string(16, ' ') + "TimeOut estendido");

    std::string nota;
    bool aceito = true;
    if (b.Tipo == '!') {
        // Blocks of type "!" are not compared with fsSEQ. Codes above 231 are accepted outright;
        // up to 231, those CodigoProgresso recognises are only acknowledged and dropped.
        aceito = b.Codigo > 231 || !stx::CodigoProgresso(b.Codigo);
        // Noted whether or not the block is accepted, so the warning survives the block's removal.
        if (b.Codigo == 217) fsPoucoPapel = true;
        GravaLog(std::string(16, ' ') + "Alteração de Estado: " + std::to_string(b.Codigo) + "-" +
                 stx::DescricaoErro(b.Codigo));
    } else if (b.Seq != fsSEQ) {
        // A reply to another command. It is still answered with ACK and then removed, so its
        // content never reaches fsRespostasComando.
        aceito = false;
        nota = "Sequencia diferente da enviada (" + std::to_string(fsSEQ) + ")";
    }

    uint8_t resposta = stx::ACK;
    // The checksum matters only for blocks that would be kept. Bad blocks 1 to 4 are answered with
    // NAK while fsFalhasRX climbs from 0 to 4; the fifth finds 4 > 3 and throws. EnviaComando_ECF
    // resets the count for the next command.
    if (aceito && !b.CheckOk) {
        if (fsFalhasRX > 3)
            throw EBrioECFErro("Erro no digito Verificador da Resposta.\r\nFalha: " + std::to_string(fsFalhasRX));
        nota = "Erro no CheckSum, NACK retornado";
        ++fsFalhasRX;
        resposta = stx::NAK;
        aceito = false;
    }

    fpDevice->Serial().SendByte(resposta);
    GravaLog("   " + Hora() + " RX <- (Bloco) = " + bloco, true);
    GravaLog(std::string(16, ' ') + "TX -> ACK = " + std::to_string(resposta) + " Falha: " + std::to_string(fsFalhasRX));

    // Accepted blocks of other types are collected too, although they do not end the reply; this
    // is how a long reading gathers its parts for LeituraSerial.
    if (aceito) fsRespostasComando += bloco;

    bool fim = false;
    // After a NAK the block is expected again, so it cannot end the reply.
    if (resposta == stx::ACK) {
        if (b.Tipo == '+')
            fim = aceito;
        else if (b.Tipo == '-') {
            // A refusal leaves no printing to wait for.
            fsAguardaImpressao = false;
            fim = aceito;
        } else if (b.Tipo == '!') {
            fim = aceito;
            if (aceito) nota = "Bloco \"!\" considerado";
        }
    }
    if (!fim) {
        // b.Tamanho counts from the STX, which is at the front after the trimming above.
        Retorno.erase(0, b.Tamanho);
        if (b.Tipo == '+' || b.Tipo == '-') nota += " - Bloco removido:";
    }
    if (!nota.empty())
        GravaLog(std::string(9, ' ') + "VerificaFimLeitura, " + nota + " Seq:" + std::to_string(b.Seq) + " Tipo:" +
                     b.Tipo + " Tarefa:" + b.Tarefa + " Erro:" + std::to_string(b.Codigo) + " - Bloco:" + bloco,
                 true);
    return fim;
}

// Asks the printer whether printing is over. True means finished or failed with an error code;
// false means not known to be finished. TempoLimite is moved forward while the status reply is
// awaited. Exceptions are logged and count as false.
bool TBrioECFSwedaSTX::VerificaFimImpressao(rtl::TDateTime& TempoLimite) {
    try {
        if (!EmLinha(1)) {
            Dorme(100);
            GravaLog(std::string(9, ' ') + "VerificaFimImpressao: ECF fora de linha");
            return false;
        }
        // The status frame is sent directly, not through EnviaComando_ECF, which would clear the
        // reply and the collected blocks of the command being waited for. MontaFrame still
        // advances fsSEQ, so the block accepted below belongs to this request.
        const std::string frame = MontaFrame("34");
        device::TBlockSerial& serial = fpDevice->Serial();
        serial.Purge();
        fpDevice->EnviaString(frame);
        GravaLog("   " + Hora() + " TX -> (Status) " + frame, true);
        uint8_t ack = 0;
        try {
            ack = serial.RecvByte(TimeOut() * 1000);
        } catch (const std::exception&) {
            ack = 0;
        }
        GravaLog("   " + Hora() + " RX <- ACK = " + std::to_string(ack));
        if (ack != stx::ACK) return false;

        GravaLog(std::string(16, ' ') + "OK... Aguardando Bloco");
        std::string lidos;
        bool aceito = false;
        int vazias = 0;
        // Only silence counts: 30 empty reads in a row, of up to 200 ms each, give up after about
        // 6 seconds, and any received bytes start the count again.
        while (!aceito && vazias < 30) {
            TempoLimite = rtl::IncSecond(rtl::Now(), TimeOut());
            std::string pacote;
            try {
                pacote = serial.RecvPacket(200);
            } catch (const std::exception&) {
            }
            if (pacote.empty())
                ++vazias;
            else
                vazias = 0;
            lidos += pacote;
            aceito = VerificaFimLeitura(lidos, TempoLimite);
        }
        if (!aceito) return false;

        // Assigned rather than combined: the newest status replaces an earlier warning.
        fsPoucoPapel = Bit(Byte(lidos, 12), 5);
        // A code other than "0000" ends the wait. The block is handed over in fpRespostaComando,
        // the field from which EnviaComando_ECF takes its result code.
        if (Copia(lidos, 6, 4) != "0000") {
            fpRespostaComando = lidos;
            return true;
        }
        const unsigned char doc = Byte(lidos, 11);
        // Character 11 is the document letter, the one Estado evaluates. With a letter outside
        // this list the printing counts as unfinished.
        return doc == 'A' || doc == 'C' || doc == 'D' || doc == 'G' || doc == 'I';
    } catch (const std::exception& e) {
        GravaLog(std::string(9, ' ') + "VerificaFimImpressao: Exception:" + e.what());
        return false;
    }
}

// ---- Information registers -----------------------------------------------------------------------

std::string TBrioECFSwedaSTX::RetornaInfoECF(const std::string& Registrador) {
    // A cached register costs no exchange; the entry lives until the next command outside the "34"
    // family.
    const int i = fsCache34->AchaSecao(Registrador);
    if (i >= 0) return fsCache34->GetObject(i)->FDados;

    const std::string resp = EnviaComando(Registrador.empty() ? std::string("34") : "34|" + Registrador);
    std::string dados;
    // The data starts at the 10th character and the last two characters are left out: a reply of
    // 30 characters gives 19. A reply to another command or one under 11 characters gives empty
    // data.
    if (Copia(resp, 3, 2) == "34" && resp.size() >= 11) dados = resp.substr(9, resp.size() - 11);
    GravaLog("   Registrador: " + Registrador + " Retorno: " + dados, true);
    // I8 holds the running clock read by DataHora and HorarioVerao, so a stored copy would go
    // stale at once. Other registers are stored even when their data is empty.
    if (Registrador.find("I8") == std::string::npos)
        fsCache34->Add(std::make_unique<TBrioECFSwedaInfo34>(TBrioECFSwedaInfo34{Registrador, dados}));
    return dados;
}

std::string TBrioECFSwedaSTX::Campo(const std::string& Registrador, size_t De, size_t Tamanho, bool Apara) {
    // Trimming happens after the cut, so De counts in the raw register, leading blanks included.
    const std::string c = Copia(RetornaInfoECF(Registrador), De, Tamanho);
    return Apara ? rtl::Trim(c) : c;
}

// With ApararDados the register is trimmed before the cut, which moves the positions if it starts
// with blanks. Subtotal and TotalPago pass false because their positions in L1 count from the raw
// start.
double TBrioECFSwedaSTX::Valor(const std::string& Registrador, size_t De, size_t Tamanho, bool ApararDados) {
    const std::string dados = RetornaInfoECF(Registrador);
    const std::string d = rtl::Trim(Copia(ApararDados ? rtl::Trim(dados) : dados, De, Tamanho));
    // Only plain digits are a number here; an empty field, a sign or a comma gives 0. The digits
    // are cents: "0000000012345" is 123.45.
    if (d.empty() || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    return std::stod(d) / 100.0;
}

// Dia is the position of a "dd/mm/yyyy hh:nn:ss" text in the trimmed register; the other parts lie
// at fixed distances from it. With Dia = 22 the month is read at 25 and the year at 28.
rtl::TDateTime TBrioECFSwedaSTX::DataDe(const std::string& Registrador, size_t Dia, bool ComHora) {
    const std::string d = rtl::Trim(RetornaInfoECF(Registrador));
    auto n = [&](size_t de, size_t tam) { return rtl::StrToInt(Copia(d, de, tam)); };
    rtl::TDateTime r = rtl::EncodeDate(n(Dia + 6, 4), n(Dia + 3, 2), n(Dia, 2));
    if (ComHora) r += rtl::EncodeTime(n(Dia + 11, 2), n(Dia + 14, 2), n(Dia + 17, 2), 0);
    return r;
}

TBrioECFEstado TBrioECFSwedaSTX::Estado() {
    // Two fallbacks: an inactive driver stays at estNaoInicializada, and a reply or letter that is
    // not recognised stays at estDesconhecido, on which CorrigeEstadoErro reacts.
    fpEstado = estNaoInicializada;
    if (!fpAtivo) return fpEstado;
    fpEstado = estDesconhecido;
    const std::string r = EnviaComando("34");
    if (Copia(r, 3, 2) != "34" || r.size() < 18) return fpEstado;
    // Indexes 9 and 10 are characters 10 and 11; the length test above makes both present, as well
    // as the flags in character 13.
    const char modo = r[9], doc = r[10];
    const unsigned flags = Byte(r, 13);
    if (modo == 'A') {
        switch (doc) {
            case 'A': fpEstado = estLivre; break;
            case 'C':
                // Payment is tested first, so it wins when both bits are set. An open coupon with
                // neither bit remains estDesconhecido.
                if (Bit(flags, 5))
                    fpEstado = estPagamento;
                else if (Bit(flags, 4))
                    fpEstado = estVenda;
                break;
            case 'D': fpEstado = estNaoFiscal; break;
            case 'E':
            case 'G':
            case 'I': fpEstado = estRelatorio; break;
            default: break;
        }
    } else if (modo == 'B')
        fpEstado = estBloqueada;
    else if (modo == 'C')
        fpEstado = estRequerZ;
    return fpEstado;
}

bool TBrioECFSwedaSTX::GavetaAberta() {
    const std::string r = EnviaComando("34");
    // Bit 2 of character 12. An unusable reply counts as closed.
    return Copia(r, 3, 2) == "34" && r.size() >= 12 && Bit(Byte(r, 12), 2);
}

bool TBrioECFSwedaSTX::PoucoPapel() {
    const std::string r = EnviaComando("34");
    // Bit 5 of character 12, the same flag that EnviaComando_ECF turns into a warning. The status
    // is asked for afresh, so fsPoucoPapel is not consulted.
    return Copia(r, 3, 2) == "34" && r.size() >= 12 && Bit(Byte(r, 12), 5);
}

bool TBrioECFSwedaSTX::HorarioVerao() {
    const std::string d = rtl::Trim(RetornaInfoECF("I8"));
    // The flag follows the 19 characters of "dd/mm/yyyy hh:nn:ss" in the trimmed register.
    return rtl::UpperCase(Copia(d, 20, 1)) == "V";
}

bool TBrioECFSwedaSTX::ParamDescontoISSQN() { return Copia(RetornaInfoECF("H2"), 13, 1) == "S"; }

std::string TBrioECFSwedaSTX::NumReducoesZRestantes() {
    // 3693 less the count of NumCRZ, in four digits: "0012" gives "3681". A counter that is not a
    // number counts as 0.
    return rtl::IntToStrZero(3693 - rtl::StrToIntDef(NumCRZ(), 0), 4);
}

std::string TBrioECFSwedaSTX::NumCOOInicial() {
    std::string r = stx::LimpaDadosInfo(EnviaComando("65|0000"));
    // The first 16 characters are skipped and positions count from the rest, the same layout
    // DadosUltimaReducaoZ reads, where this number is also at 210.
    r = r.size() > 16 ? r.substr(16) : std::string();
    return Copia(r, 210, 6);
}

std::string TBrioECFSwedaSTX::SubModeloECF() {
    // Kept for the session in its own field, so it outlives the emptying of the cache; Ativar
    // clears it.
    if (fsSubModelo.empty()) fsSubModelo = Campo("I1", 22, 21);
    return fsSubModelo;
}

std::string TBrioECFSwedaSTX::NumSerieMFD() { return fpMFD ? Campo("I32", 3, 21) : std::string(); }

// The getters below give register, first position and width. Except for DataHora, whose register
// is not cached, several in a row on the same register cost a single query.
rtl::TDateTime TBrioECFSwedaSTX::DataHora() { return DataDe("I8", 1, true); }
std::string TBrioECFSwedaSTX::NumCupom() { return Campo("A4", 33, 6); }
std::string TBrioECFSwedaSTX::NumECF() { return Campo("H2", 6, 4); }
std::string TBrioECFSwedaSTX::NumLoja() { return Campo("H2", 1, 5); }
std::string TBrioECFSwedaSTX::NumSerie() { return Campo("I1", 51, 22); }
std::string TBrioECFSwedaSTX::NumVersao() { return Campo("I1", 73, 9); }
double TBrioECFSwedaSTX::Subtotal() { return Valor("L1", 26, 13, false); }
double TBrioECFSwedaSTX::TotalPago() { return Valor("L1", 52, 13, false); }
std::string TBrioECFSwedaSTX::CNPJ() { return Copia(stx::LimpaDadosInfo(RetornaInfoECF("G64")), 3, 21); }
std::string TBrioECFSwedaSTX::IE() { return Copia(stx::LimpaDadosInfo(RetornaInfoECF("G64")), 21, 21); }
std::string TBrioECFSwedaSTX::IM() { return Copia(stx::LimpaDadosInfo(RetornaInfoECF("G64")), 42, 21); }
std::string TBrioECFSwedaSTX::Cliche() { return stx::LimpaDadosInfo(RetornaInfoECF("H4")); }
std::string TBrioECFSwedaSTX::UsuarioAtual() { return Copia(stx::LimpaDadosInfo(RetornaInfoECF("I32")), 1, 2); }
rtl::TDateTime TBrioECFSwedaSTX::DataHoraSB() { return DataDe("J1", 10, true); }
std::string TBrioECFSwedaSTX::PAF() { return stx::LimpaDadosInfo(RetornaInfoECF("N2")); }
rtl::TDateTime TBrioECFSwedaSTX::DataMovimento() { return DataDe("A2", 22, false); }
rtl::TDateTime TBrioECFSwedaSTX::DataHoraUltimaReducaoZ() { return DataDe("A2", 1, true); }
double TBrioECFSwedaSTX::GrandeTotal() { return Valor("A1", 1, 18); }
// A4 packs its counters without gaps: 1-4 CRO, 5-8 CRZ, 9-14 GNF, 15-20 GRG, 21-26 CCF, 27-32 CFD,
// 33-38 coupon, 39-42 CDC, 43-46 NCN, 47-50 GNFC, 51-54 CFC. Changing one width would shift the
// fields after it.
std::string TBrioECFSwedaSTX::NumCRO() { return Campo("A4", 1, 4); }
std::string TBrioECFSwedaSTX::NumCCF() { return Campo("A4", 21, 6); }
std::string TBrioECFSwedaSTX::NumGNF() { return Campo("A4", 9, 6); }
std::string TBrioECFSwedaSTX::NumGRG() { return Campo("A4", 15, 6); }
std::string TBrioECFSwedaSTX::NumCDC() { return Campo("A4", 39, 4); }
std::string TBrioECFSwedaSTX::NumCFC() { return Campo("A4", 51, 4); }
std::string TBrioECFSwedaSTX::NumGNFC() { return Campo("A4", 47, 4); }
std::string TBrioECFSwedaSTX::NumCRZ() { return Campo("A4", 5, 4); }
std::string TBrioECFSwedaSTX::NumCFD() { return Campo("A4", 27, 6); }
std::string TBrioECFSwedaSTX::NumNCN() { return Campo("A4", 43, 4); }
double TBrioECFSwedaSTX::VendaBruta() { return Valor("A1", 33, 14); }
double TBrioECFSwedaSTX::TotalTroco() { return Valor("B1", 1, 14); }
// D1, E1 and C1 start alike: surcharges at 1, discounts at 14, cancellations at 27, 13 digits
// each. In D1 and E1 the totals that LerTotaisTotalizadoresNaoTributados reads follow from 40.
double TBrioECFSwedaSTX::TotalAcrescimos() { return Valor("D1", 1, 13); }
double TBrioECFSwedaSTX::TotalCancelamentos() { return Valor("D1", 27, 13); }
double TBrioECFSwedaSTX::TotalDescontos() { return Valor("D1", 14, 13); }
double TBrioECFSwedaSTX::TotalAcrescimosISSQN() { return Valor("E1", 1, 13); }
double TBrioECFSwedaSTX::TotalCancelamentosISSQN() { return Valor("E1", 27, 13); }
double TBrioECFSwedaSTX::TotalDescontosISSQN() { return Valor("E1", 14, 13); }
double TBrioECFSwedaSTX::TotalAcrescimosOPNF() { return Valor("C1", 1, 13); }
double TBrioECFSwedaSTX::TotalCancelamentosOPNF() { return Valor("C1", 27, 13); }
double TBrioECFSwedaSTX::TotalDescontosOPNF() { return Valor("C1", 14, 13); }
int TBrioECFSwedaSTX::NumUltItem() {
    return rtl::StrToIntDef(rtl::Trim(Copia(rtl::Trim(RetornaInfoECF("L2")), 1, 4)), 0);
}

double TBrioECFSwedaSTX::TotalSubstituicaoTributaria() {
    // The totals are filled in again before the sum, here and in the five getters below, since the
    // list may still hold those of an earlier reading.
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice("F");
}
double TBrioECFSwedaSTX::TotalNaoTributado() {
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice("N");
}
double TBrioECFSwedaSTX::TotalIsencao() {
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice("I");
}
double TBrioECFSwedaSTX::TotalSubstituicaoTributariaISSQN() {
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice("FS");
}
double TBrioECFSwedaSTX::TotalNaoTributadoISSQN() {
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice("NS");
}
double TBrioECFSwedaSTX::TotalIsencaoISSQN() {
    LerTotaisTotalizadoresNaoTributados();
    return SomaTotalizadorNaoTributadoIndice("IS");
}

// ---- Tables --------------------------------------------------------------------------------------

namespace {

// Digits as cents (0 when not a number).
double Centavos(const std::string& d) {
    // Also used for rates: "0700" gives 7.00.
    const std::string t = rtl::Trim(d);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    return std::stod(t) / 100.0;
}

}  // namespace

void TBrioECFSwedaSTX::CarregaAliquotas() {
    // Both registers are read before the base method runs, so a failed query leaves before the
    // rate list is touched.
    const std::string d4 = stx::LimpaDadosInfo(RetornaInfoECF("D4"));
    const std::string e4 = stx::LimpaDadosInfo(RetornaInfoECF("E4"));
    TBrioECFClass::CarregaAliquotas();
    auto adiciona = [this](const std::string& taxas, char tipo) {
        int n = 0;
        // Four digits per rate, and a shorter remainder is ignored. D4 = "07001200" gives T01 with
        // 7.00 and T02 with 12.00; the numbering starts again at 01 for the "S" rates.
        for (size_t p = 0; p + 4 <= taxas.size(); p += 4) {
            auto a = std::make_unique<TBrioECFAliquota>();
            ++n;
            a->Indice = std::string(1, tipo) + rtl::IntToStrZero(n, 2);
            a->Aliquota = Centavos(taxas.substr(p, 4));
            a->SetTipo(tipo);
            // The pointer is taken before the move empties a. Sequencia is written after Add, so
            // the number within the type is the one that stays.
            TBrioECFAliquota* item = a.get();
            fpAliquotas->Add(std::move(a));
            item->Sequencia = static_cast<uint8_t>(n);
        }
    };
    adiciona(d4, 'T');
    adiciona(e4, 'S');
}

void TBrioECFSwedaSTX::LerTotaisAliquota() {
    if (!fpAliquotas) CarregaAliquotas();
    // D2 before E2 mirrors the loading order, "T" rates and then "S" rates; the n-th rate belongs
    // to the n-th group of 13 digits, so the third one starts at 27.
    const std::string totais =
        stx::LimpaDadosInfo(RetornaInfoECF("D2")) + stx::LimpaDadosInfo(RetornaInfoECF("E2"));
    size_t i = 0;
    for (TBrioECFAliquota* a : *fpAliquotas) a->Total = Centavos(Copia(totais, i++ * 13 + 1, 13));
}

TBrioECFAliquota* TBrioECFSwedaSTX::AchaICMSAliquota(std::string& AliquotaICMS) {
    const char c = AliquotaICMS.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(AliquotaICMS[0])));
    if (c == 'T' || c == 'S') {
        // Rewrites the caller's text into doubled letter plus two digits: "T1" becomes "TT01" and
        // "S02" becomes "SS02". The letter keeps its case. Other texts go to the base search
        // unchanged.
        std::string num = AliquotaICMS.substr(1, 2);
        if (num.size() < 2) num = std::string(2 - num.size(), '0') + num;
        AliquotaICMS = std::string(2, AliquotaICMS[0]) + num;
    }
    return TBrioECFClass::AchaICMSAliquota(AliquotaICMS);
}

void TBrioECFSwedaSTX::ProgramaAliquota(double Aliquota, char Tipo, const std::string&) {
    const std::string v = FormataValor(2, Aliquota);
    // The rate is filled with zeros to five characters: 7 is sent as "07,00". A type other than
    // "S" is programmed as "T".
    EnviaComando("32|" + std::string(1, Tipo == 'S' ? 'S' : 'T') + (v.size() < 5 ? std::string(5 - v.size(), '0') : "") + v);
    // Dropped so that the next use loads the list again with the new rate.
    fpAliquotas.reset();
}

void TBrioECFSwedaSTX::CarregaTotalizadoresNaoTributados() {
    fpTotalizadoresNaoTributados = std::make_unique<TBrioECFTotalizadoresNaoTributados>();
    const std::string h8 = RetornaInfoECF("H8");
    static const char* const nomes[] = {"F", "I", "N", "FS", "IS", "NS"};
    static const int padrao[] = {1, 1, 1, 0, 0, 0};
    for (size_t k = 0; k < 6; ++k) {
        // Each of the first six characters of H8 says how many totalizers that group has: "2" for
        // the first creates F1 and F2, "0" creates none. Anything but a digit falls back to
        // padrao.
        const unsigned char c = Byte(h8, k + 1);
        const int n = c >= '0' && c <= '9' ? c - '0' : padrao[k];
        for (int i = 1; i <= n; ++i) {
            auto t = std::make_unique<TBrioECFTotalizadorNaoTributado>();
            t->Indice = nomes[k] + std::to_string(i);
            t->SetTipo(k >= 3 ? 'S' : 'T');
            fpTotalizadoresNaoTributados->Add(std::move(t));
        }
    }
}

void TBrioECFSwedaSTX::LerTotaisTotalizadoresNaoTributados() {
    if (!fpTotalizadoresNaoTributados) CarregaTotalizadoresNaoTributados();
    const std::string d1 = rtl::Trim(RetornaInfoECF("D1"));
    const std::string e1 = rtl::Trim(RetornaInfoECF("E1"));
    // The register's order is F, N, I, unlike the F, I, N in which the list was built, hence the
    // search by letter.
    static const char* const ordem[] = {"F", "N", "I"};
    for (TBrioECFTotalizadorNaoTributado* t : *fpTotalizadoresNaoTributados) {
        const std::string& ind = t->Indice;
        // Three characters, as in "FS1", mean a service totalizer found in E1; two, as in "F1",
        // one found in D1.
        const bool servico = ind.size() == 3;
        const std::string letra = ind.substr(0, 1);
        const int num = ind.back() - '0';
        // The registers are read with three places per letter, so a higher number would land on
        // the next letter's total.
        if (num < 1 || num > 3) continue;
        // For N2, k = 1 and num = 2 give 40 + (1 * 3 + 1) * 13 = 92.
        for (size_t k = 0; k < 3; ++k)
            if (letra == ordem[k]) t->Total = Centavos(Copia(servico ? e1 : d1, 40 + (k * 3 + num - 1) * 13, 13));
    }
}

void TBrioECFSwedaSTX::CarregaFormasPagamento() {
    TBrioECFClass::CarregaFormasPagamento();
    const std::string b4 = stx::LimpaDadosInfo(RetornaInfoECF("B4"));
    const std::string b2 = RetornaInfoECF("B2");
    int n = 0;
    for (size_t p = 0; p + 21 <= b4.size(); p += 21) {
        auto f = std::make_unique<TBrioECFFormaPagamento>();
        f->Indice = rtl::IntToStrZero(++n, 2);
        f->Descricao = b4.substr(p, 21);
        // Character n of B2 belongs to form n; "2" is also the value ProgramaFormaPagamento sends
        // to allow a linked receipt.
        f->PermiteVinculado = Byte(b2, static_cast<size_t>(n)) == '2';
        fpFormasPagamentos->Add(std::move(f));
    }
}

void TBrioECFSwedaSTX::LerTotaisFormaPagamento() {
    if (!fpFormasPagamentos) CarregaFormasPagamento();
    const std::string b8 = stx::LimpaDadosInfo(RetornaInfoECF("B8"));
    size_t i = 0;
    // Totals are matched by order alone, so the list must keep the order in which B4 delivered it.
    for (TBrioECFFormaPagamento* f : *fpFormasPagamentos) f->Total = Centavos(Copia(b8, i++ * 13 + 1, 13));
}

void TBrioECFSwedaSTX::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string&) {
    EnviaComando("36|" + std::string(PermiteVinculado ? "2" : "0") + "|" + Descricao);
    fpFormasPagamentos.reset();
}

void TBrioECFSwedaSTX::CarregaRelatoriosGerenciais() {
    TBrioECFClass::CarregaRelatoriosGerenciais();
    const std::string f1 = stx::LimpaDadosInfo(RetornaInfoECF("F1"));
    const std::string f2 = stx::LimpaDadosInfo(RetornaInfoECF("F2"));
    int n = 0;
    // Entries take 26 characters, of which 25 are the description. Counters sit in F2 with four
    // digits each: the third report's is at 2 * 4 + 1 = 9.
    for (size_t p = 0; p + 26 <= f1.size(); p += 26) {
        auto r = std::make_unique<TBrioECFRelatorioGerencial>();
        r->Indice = rtl::IntToStrZero(n + 1, 2);
        r->Descricao = f1.substr(p, 25);
        r->Contador = rtl::StrToIntDef(Copia(f2, static_cast<size_t>(n) * 4 + 1, 4), 0);
        ++n;
        fpRelatoriosGerenciais->Add(std::move(r));
    }
}

// The counters are filled while the list is being built, so refreshing them means building it
// again.
void TBrioECFSwedaSTX::LerTotaisRelatoriosGerenciais() { CarregaRelatoriosGerenciais(); }

void TBrioECFSwedaSTX::ProgramaRelatorioGerencial(std::string& Descricao, const std::string&) {
    EnviaComando("42|" + Descricao);
    fpRelatoriosGerenciais.reset();
}

void TBrioECFSwedaSTX::CarregaComprovantesNaoFiscais() {
    const std::string c4 = stx::LimpaDadosInfo(RetornaInfoECF("C4"));
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    int n = 0;
    for (size_t p = 0; p + 20 <= c4.size(); p += 20) {
        auto c = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        c->Indice = rtl::IntToStrZero(++n, 2);
        // The first of an entry's 20 characters is not part of the description.
        c->Descricao = c4.substr(p + 1, 19);
        fpComprovantesNaoFiscais->Add(std::move(c));
    }
}

void TBrioECFSwedaSTX::LerTotaisComprovanteNaoFiscal() {
    if (!fpComprovantesNaoFiscais) CarregaComprovantesNaoFiscais();
    const std::string c2 = RetornaInfoECF("C2");
    const std::string c8 = RetornaInfoECF("C8");
    size_t i = 0;
    for (TBrioECFComprovanteNaoFiscal* c : *fpComprovantesNaoFiscais) {
        // Entry i has 13 digits of total in C2 and 4 digits of counter in C8, both in the list's
        // order.
        c->Total = Centavos(Copia(c2, i * 13 + 1, 13));
        c->Contador = rtl::StrToIntDef(Copia(c8, i * 4 + 1, 4), 0);
        ++i;
    }
}

void TBrioECFSwedaSTX::ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                                    const std::string&) {
    EnviaComando("37|" + Tipo + Descricao);
    fpComprovantesNaoFiscais.reset();
}

// ---- Readings ------------------------------------------------------------------------------------

void TBrioECFSwedaSTX::LeituraSerial(const std::string& Comando, int TempoMinimo, rtl::TStringList& Linhas) {
    // The text comes from the collected blocks, not from the returned reply. Linhas is cleared
    // only after the command succeeds, so a failure leaves the caller's lines as they were.
    EnviaComando(Comando, TempoMinimo);
    Linhas.Clear();
    Linhas.SetText(stx::ExtraiDadosLeitura(fsRespostasComando));
}

namespace {

// "dd/mm/yyyy" (and "hh:nn:ss") as a moment; 0 when malformed.
rtl::TDateTime DataRZ(const std::string& Data, const std::string& Hora = {}) {
    // A part that is not a number becomes -1, which the date or time encoding then refuses.
    auto n = [](const std::string& s, size_t de, size_t tam) { return rtl::StrToIntDef(Copia(s, de, tam), -1); };
    rtl::TDateTime d = 0, h = 0;
    // The length test comes first because the separators are read by index.
    if (Data.size() < 10 || Data[2] != '/' || Data[5] != '/' || !rtl::TryEncodeDate(n(Data, 7, 4), n(Data, 4, 2), n(Data, 1, 2), d))
        return 0;
    if (!Hora.empty()) {
        // A malformed time voids the whole moment, the date included.
        if (Hora.size() < 8 || !rtl::TryEncodeTime(n(Hora, 1, 2), n(Hora, 4, 2), n(Hora, 7, 2), 0, h)) return 0;
    }
    return d + h;
}

double ValorRZ(const std::string& d) { return rtl::RoundTo(Centavos(d), -2); }

}  // namespace

std::string TBrioECFSwedaSTX::DadosUltimaReducaoZ() {
    PreencheIdentificacaoDadosRZ();
    // LerTotaisAliquota also loads the list; only the rates matter here, as the totals are taken
    // from the report itself.
    if (!fpAliquotas) LerTotaisAliquota();
    TBrioECFDadosRZ& rz = *fpDadosReducaoZClass;
    std::string r = stx::LimpaDadosInfo(EnviaComando("65|9999"));
    // The positions below count from the 17th character of the cleaned reply.
    r = r.size() > 16 ? r.substr(16) : std::string();
    rz.NumeroDeSerie = Copia(r, 51, 22);
    rz.NumeroDoECF = Copia(r, 73, 3);
    rz.NumeroDeSerieMFD = Copia(r, 76, 21);
    rz.CRZ = rtl::StrToIntDef(Copia(r, 168, 4), 0);
    rz.DataHoraEmissao = DataRZ(Copia(r, 172, 10), Copia(r, 183, 8));
    rz.COO = rtl::StrToIntDef(Copia(r, 193, 6), 0);
    rz.SetDataDoMovimento(DataRZ(Copia(r, 199, 10)));
    rz.NumeroCOOInicial = Copia(r, 210, 6);
    rz.CRO = rtl::StrToIntDef(Copia(r, 216, 4), 0);
    rz.VendaLiquida = ValorRZ(Copia(r, 272, 18));
    rz.TotalOperacaoNaoFiscal = ValorRZ(Copia(r, 344, 18));

    auto porNome = [&r](const std::string& nome) {
        // After the fixed part, totals are found by a name filled with blanks to 5 characters and
        // followed by 18 digits. The blanks keep "F1" from matching a longer name; a name that
        // does not occur gives 0.
        const std::string chave = Pad(nome, 5);
        const size_t p = r.find(chave);
        return p == std::string::npos ? 0.0 : ValorRZ(r.substr(p + 5, 18));
    };
    for (const TBrioECFAliquota* a : *fpAliquotas) {
        auto z = std::make_unique<TBrioECFAliquota>();
        // A copy, so the driver's own rate list keeps its totals.
        z->Assign(*a);
        // Type plus rate in hundredths: "T" with 7.00 looks for "T0700". llround absorbs the small
        // error of the multiplication, which a plain cast would cut to 699 in unlucky cases.
        z->Total = porNome(std::string(1, a->Tipo()) + rtl::IntToStrZero(std::llround(a->Aliquota * 100), 4));
        rz.AdicionaAliquota(std::move(z));
    }
    rz.ValorGrandeTotal = porNome("GT");
    rz.ValorVendaBruta = porNome("VB");
    rz.DescontoICMS = porNome("DT");
    rz.DescontoISSQN = porNome("DS");
    rz.AcrescimoICMS = porNome("AT");
    rz.AcrescimoISSQN = porNome("AS");
    rz.CancelamentoICMS = porNome("CT");
    rz.CancelamentoISSQN = porNome("CS");
    // The groups have up to three totalizers, and those not in the report add 0.
    auto soma = [&](const std::string& base) { return porNome(base + "1") + porNome(base + "2") + porNome(base + "3"); };
    rz.SubstituicaoTributariaICMS = soma("F");
    rz.NaoTributadoICMS = soma("N");
    rz.IsentoICMS = soma("I");
    rz.SubstituicaoTributariaISSQN = soma("FS");
    rz.NaoTributadoISSQN = soma("NS");
    rz.IsentoISSQN = soma("IS");
    // Has to follow the assignments above, since it works on the totals already stored.
    rz.CalculaValoresVirtuais();
    return rz.MontaDadosReducaoZ();
}

void TBrioECFSwedaSTX::LeituraX() {
    // Set before sending, so it holds while the reply is read; a "-" reply clears it.
    fsAguardaImpressao = true;
    EnviaComando("15");
}

void TBrioECFSwedaSTX::LeituraXSerial(rtl::TStringList& Linhas) { LeituraSerial("15|TXT|CPWIN", 0, Linhas); }

void TBrioECFSwedaSTX::ReducaoZ(rtl::TDateTime DataHora) {
    std::string cmd = "16";
    // Without a date the command goes out bare.
    if (DataHora != 0) {
        // The requested moment is held within 300 seconds of the printer's clock: at 10:00:00 on
        // the printer, 10:09:00 is sent as 10:05:00. The call needs "this->" because the parameter
        // hides the method.
        const rtl::TDateTime ecf = this->DataHora();
        rtl::TDateTime momento = DataHora;
        if (momento > rtl::IncSecond(ecf, 300)) momento = rtl::IncSecond(ecf, 300);
        if (momento < rtl::IncSecond(ecf, -300)) momento = rtl::IncSecond(ecf, -300);
        cmd += "|" + rtl::FormatDateTime("dd/mm/yyyy", momento) + "|" + rtl::FormatDateTime("hh:nn:ss", momento);
    }
    // A refusal for an open document cancels it and asks once more (a second refusal passes).
    for (int tentativa = 0;; ++tentativa) {
        try {
            // Set again for the second attempt, because the refusal of the first has cleared it.
            fsAguardaImpressao = true;
            EnviaComando(cmd, 30);
            return;
        } catch (const EBrioECFErro& e) {
            // The code is looked for in the message, where EnviaComando_ECF writes it as "Erro
            // (0058)".
            if (tentativa > 0 || std::string(e.what()).find("0058") == std::string::npos) throw;
        }
        // Outside the try, so a failed cancellation reaches the caller instead of starting another
        // attempt.
        CancelaCupom(0);
    }
}

void TBrioECFSwedaSTX::MudaHorarioVerao() { MudaHorarioVerao(!HorarioVerao()); }

void TBrioECFSwedaSTX::MudaHorarioVerao(bool EHorarioVerao) { EnviaComando(EHorarioVerao ? "35|S" : "35|N"); }

void TBrioECFSwedaSTX::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    EnviaComando("17|" + std::to_string(ReducaoInicial) + "|" + std::to_string(ReducaoFinal) + "|" +
                 (Simplificada ? "S" : "C"));
}

void TBrioECFSwedaSTX::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    fsAguardaImpressao = true;
    EnviaComando("18|" + rtl::FormatDateTime("dd/mm/yyyy", DataInicial) + "|" +
                 rtl::FormatDateTime("dd/mm/yyyy", DataFinal) + "|" + (Simplificada ? "S" : "C"));
}

void TBrioECFSwedaSTX::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                                  bool Simplificada) {
    // The minimum time grows with the range: reductions 1 to 101 give 100 / 2 + 30 = 80.
    LeituraSerial("17|" + std::to_string(ReducaoInicial) + "|" + std::to_string(ReducaoFinal) + "|" +
                      (Simplificada ? "S" : "C") + "|TXT|CPWIN",
                  (ReducaoFinal - ReducaoInicial) / 2 + 30, Linhas);
}

void TBrioECFSwedaSTX::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                                  rtl::TStringList& Linhas, bool Simplificada) {
    LeituraSerial("18|" + rtl::FormatDateTime("dd/mm/yyyy", DataInicial) + "|" +
                      rtl::FormatDateTime("dd/mm/yyyy", DataFinal) + "|" + (Simplificada ? "S" : "C") + "|TXT||CPWIN",
                  rtl::DaysBetween(DataFinal, DataInicial) / 2 + 30, Linhas);
}

void TBrioECFSwedaSTX::LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                        TBrioECFTipoDocumentoSet) {
    // Same time rule as the fiscal memory readings, here over the range of COO numbers.
    LeituraSerial("44|" + std::to_string(COOInicial) + "|" + std::to_string(COOFinal) + "||TXT|CPWIN",
                  (COOFinal - COOInicial) / 2 + 30, Linhas);
}

void TBrioECFSwedaSTX::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                        TBrioECFTipoDocumentoSet) {
    LeituraSerial("45|" + rtl::FormatDateTime("dd/mm/yyyy", DataInicial) + "|" +
                      rtl::FormatDateTime("dd/mm/yyyy", DataFinal) + "|TXT|CPWIN",
                  rtl::DaysBetween(DataFinal, DataInicial) / 2 + 30, Linhas);
}

// ---- Cheques -------------------------------------------------------------------------------------

std::string TBrioECFSwedaSTX::LeituraCMC7() {
    // Two replies are involved: EnviaComando takes the one to the command, and the wait below the
    // later block with the cheque data.
    EnviaComando("24|1|0|1000");
    const int tempo = TimeOut();
    // At least 10 seconds for the second reply. The old timeout is put back on both ways out, or
    // the raised one would apply to later commands.
    SetTimeOut(std::max(tempo, 10));
    try {
        GravaLog(std::string(9, ' ') + "Aguardando Resposta CMC7");
        LeRespostaComando();
    } catch (...) {
        SetTimeOut(tempo);
        throw;
    }
    SetTimeOut(tempo);
    fpRespostaComando = stx::RemoveBlocosStatus(fsRespostasComando);
    // "!" is the block type and 0110 its code; without such a block the result is empty.
    const size_t p = fpRespostaComando.find("!0110");
    if (p == std::string::npos) return {};
    const size_t ini = p + 12;
    const size_t etx = fpRespostaComando.find(stx::ETX, ini);
    // The data begins 12 characters after the "!" and stops one character before the ETX. The
    // tests rule out a start past the end and a negative length.
    if (ini > fpRespostaComando.size() || etx == std::string::npos || etx < ini + 1) return {};
    return fpRespostaComando.substr(ini, etx - 1 - ini);
}

void TBrioECFSwedaSTX::CorrigeEstadoErro(bool Reducao) {
    TBrioECFClass::CorrigeEstadoErro(Reducao);
    // Only a state that is still unknown after the base class's attempt needs the steps below.
    if (Estado() != estDesconhecido) return;
    try {
        LeituraX();
    } catch (const EBrioECFErro& e) {
        // Only an error text containing "216" leads on: the computer's date and time are sent with
        // "23" and the base correction is repeated. Other errors end the method quietly.
        if (std::string(e.what()).find("216") == std::string::npos) return;
        EnviaComando("23|" + rtl::FormatDateTime("dd/mm/yyyy|hh:nn:ss", rtl::Now()));
        TBrioECFClass::CorrigeEstadoErro(Reducao);
    }
}

void TBrioECFSwedaSTX::CancelaImpressaoCheque() { EnviaComando("47"); }

void TBrioECFSwedaSTX::ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                                     const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) {
    // A bank that is not a number becomes 1 and is sent as "001".
    int banco = rtl::StrToIntDef(rtl::Trim(Banco), 1);
    // The text fields are filled or cut to fixed widths of 20, 20, 80 and 30 characters.
    EnviaComando("14|" + rtl::IntToStrZero(banco, 3) + "|" + FormataValor(2, Valor) + "|" + Pad("Real", 20) + "|" +
                 Pad("Reais", 20) + "|" + Pad(Favorecido, 80) + "|" + Pad(Cidade, 30) + "|" +
                 rtl::FormatDateTime("dd/mm/yyyy", Data) + "|N|N|" + Observacao);
}

// ---- Fiscal coupon -------------------------------------------------------------------------------

void TBrioECFSwedaSTX::EnviaConsumidor(const char* Flag) {
    const TBrioECFConsumidor& c = Consumidor();
    // Flag "0" is used before the coupon opens and "1" when it closes. Document, name and address
    // are cut to 20, 30 and 79 characters.
    EnviaComando("12|" + c.Documento().substr(0, 20) + "|" + rtl::LeftStr(c.Nome(), 30) + "|" +
                 rtl::LeftStr(c.Endereco(), 79) + "|" + Flag);
    // Marked only after the command succeeded, so FechaCupom can still send the data after a
    // failure.
    Consumidor().SetEnviado(true);
}

void TBrioECFSwedaSTX::AbreCupom() {
    // Sent ahead of "01", while no coupon is open yet.
    if (!rtl::Trim(Consumidor().Documento()).empty()) EnviaConsumidor("0");
    fpUltimaMsgPoucoPapel = 0;
    fsAguardaImpressao = true;
    EnviaComando("01");
}

void TBrioECFSwedaSTX::VendeItem(const std::string& Codigo, const std::string& Descricao,
                                 const std::string& AliquotaECF, double Qtd, double ValorUnitario,
                                 double ValorDescontoAcrescimo, const std::string& Unidade,
                                 const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                 int) {
    // 9999 itself still passes.
    if (Qtd > 9999) throw EBrioECFCMDInvalido("Quantidade deve ser inferior a 9999.");
    std::string arredonda;
    // Compared as text, so "E" and later letters carry the rounding field. Up to "D" it is left
    // out and fpArredondaItemMFD is switched off to match what is sent.
    if (fsVerProtocolo > "D")
        arredonda = fpArredondaItemMFD ? "|A" : "|T";
    else
        fpArredondaItemMFD = false;

    std::string aliq = AliquotaECF;
    const char c0 = aliq.empty() ? ' ' : aliq[0];
    if (c0 != 'F' && c0 != 'I' && c0 != 'N') {
        const TBrioECFAliquota* a = AchaICMSIndice(AliquotaECF);
        if (!a) throw EBrioECFCMDInvalido("Aliquota não encontrada: " + AliquotaECF);
        const std::string v = FormataValor(2, a->Aliquota);
        aliq = std::string(1, a->Tipo()) + (v.size() < 5 ? std::string(5 - v.size(), '0') : std::string()) + v + "%";
    }
    const std::string desc = rtl::Trim(Descricao.substr(0, DescricaoGrande() ? 233 : 33));
    EnviaComando("02|" + FormataValor(DecimaisQtd(), Qtd) + "|" + rtl::Trim(Codigo.substr(0, 14)) + "|" +
                 FormataValor(DecimaisPreco(), ValorUnitario) + "|" + rtl::Trim(Unidade.substr(0, 2)) + "|" + aliq +
                 "|" + desc + arredonda);
    // The discount or surcharge is a command of its own and needs the item to exist already; if it
    // fails, the item stays sold. Item number 0 leaves the number out.
    if (ValorDescontoAcrescimo > 0)
        DescontoAcrescimoItemAnterior(ValorDescontoAcrescimo, DescontoAcrescimo, TipoDescontoAcrescimo, 0);
}

void TBrioECFSwedaSTX::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo,
                                                     const std::string& DescontoAcrescimo,
                                                     const std::string& TipoDescontoAcrescimo, int NumItem) {
    // "A" is a surcharge and anything else a discount. A discount of 1.5 percent on item 3 is sent
    // as "04|1,50%|3".
    std::string cmd = (DescontoAcrescimo == "A" ? "03|" : "04|") + FormataValor(2, ValorDescontoAcrescimo);
    if (TipoDescontoAcrescimo == "%") cmd += "%";
    if (NumItem > 0) cmd += "|" + std::to_string(NumItem);
    EnviaComando(cmd);
}

void TBrioECFSwedaSTX::CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) {
    // Without an item number the bare command is sent and the type is ignored.
    if (NumItem <= 0)
        EnviaComando("69");
    else
        EnviaComando("69|" + std::to_string(NumItem) + "|" + (TipoAcrescimoDesconto == "D" ? "2" : "1"));
}

void TBrioECFSwedaSTX::SubtotalizaCupom(double DescontoAcrescimo, const std::string&) {
    // The sign chooses the command and the amount is sent without it: -2.5 becomes "55|2,50". It
    // goes out before "64" so that the subtotal includes it; zero sends only "64".
    if (DescontoAcrescimo < 0)
        EnviaComando("55|" + FormataValor(2, std::fabs(DescontoAcrescimo)));
    else if (DescontoAcrescimo > 0)
        EnviaComando("54|" + FormataValor(2, DescontoAcrescimo));
    EnviaComando("64");
}

void TBrioECFSwedaSTX::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                       bool, int) {
    EnviaComando("06|" + CodFormaPagto + "|" + FormataValor(2, Valor) + "|" + rtl::LeftStr(Observacao, 84));
}

void TBrioECFSwedaSTX::FechaCupom(const std::string& Observacao, int) {
    // Covers a customer filled in after the opening; the Enviado mark prevents a second sending.
    if (!Consumidor().Enviado() && !rtl::Trim(Consumidor().Documento()).empty()) EnviaConsumidor("1");
    fsAguardaImpressao = true;
    EnviaComando("07|" + rtl::LeftStr(Observacao, 800));
}

void TBrioECFSwedaSTX::CancelaItemVendido(int NumItem) { EnviaComando("05|" + std::to_string(NumItem)); }

void TBrioECFSwedaSTX::CancelaCupom(int) {
    try {
        // An open report is closed first; a failure here must not stop the cancellation.
        FechaRelatorio();
    } catch (const std::exception&) {
    }
    // Characters 3 and 4 of L8 give the number of rounds, read once because the commands in the
    // loop empty the cache.
    const int vinculados = rtl::StrToIntDef(Copia(RetornaInfoECF("L8"), 3, 2), 0);
    for (int i = 0; i < vinculados; ++i) {
        try {
            // May fail when nothing is open, which is ignored. The closing after "52" is not
            // shielded: its failure ends the method before "08" is sent.
            FechaCupom({}, 0);
        } catch (const std::exception&) {
        }
        EnviaComando("52", 30);
        FechaCupom({}, 0);
    }
    EnviaComando("08");
}

// ---- Non-fiscal receipts ------------------------------------------------------------------------

void TBrioECFSwedaSTX::AbreNaoFiscal(const std::string&, const std::string&, const std::string&) { EnviaComando("20"); }

void TBrioECFSwedaSTX::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string&) {
    // Brings the code to the two-digit form of the list: " 3" becomes "03", and text that is not a
    // number "00". The printer is given the description, not the index.
    const std::string indice = rtl::IntToStrZero(rtl::StrToIntDef(rtl::Trim(CodCNF), 0), 2);
    const TBrioECFComprovanteNaoFiscal* cnf = AchaCNFIndice(indice);
    if (!cnf) throw EBrioECFErro("Indice não encontrado!");
    EnviaComando("21|" + rtl::Trim(CodificarPaginaDeCodigoECF(cnf->Descricao)) + "|" + FormataValor(2, Valor));
}

void TBrioECFSwedaSTX::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) {
    // Non-fiscal receipts use the coupon's commands from here on; only opening and item
    // registration have their own.
    SubtotalizaCupom(DescontoAcrescimo, MensagemRodape);
}

void TBrioECFSwedaSTX::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                                const std::string& Observacao, bool ImprimeVinculado) {
    EfetuaPagamento(CodFormaPagto, Valor, Observacao, ImprimeVinculado, 0);
}

void TBrioECFSwedaSTX::FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) {
    FechaCupom(Observacao, IndiceBMP);
}

void TBrioECFSwedaSTX::CancelaNaoFiscal() { CancelaCupom(0); }

void TBrioECFSwedaSTX::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                         const std::string& Obs, int IndiceBMP) {
    // Outside the try: if the opening fails, there is no receipt to cancel.
    fpOwner->AbreNaoFiscal({}, {}, {});
    try {
        fpOwner->RegistraItemNaoFiscal(CodCNF, Valor, {});
        // A failed subtotal or payment is ignored here; the closing that follows decides whether
        // the receipt succeeds.
        try {
            fpOwner->SubtotalizaNaoFiscal(0, {});
            fpOwner->EfetuaPagamentoNaoFiscal(CodFormaPagto, Valor, {}, false);
        } catch (const std::exception&) {
        }
        fpOwner->FechaNaoFiscal(Obs, IndiceBMP);
    } catch (...) {
        // A failure of the cancellation is swallowed so that the caller receives the original
        // exception.
        try {
            fpOwner->CancelaNaoFiscal();
        } catch (const std::exception&) {
        }
        throw;
    }
}

// ---- Reports and linked receipts -----------------------------------------------------------------

void TBrioECFSwedaSTX::AbreRelatorioGerencial(int Indice) {
    // Indexes below 2 are raised to 2.
    const int i = std::max(2, Indice);
    const TBrioECFRelatorioGerencial* rg = AchaRGIndice(rtl::IntToStrZero(i, 2));
    if (!rg) throw EBrioECFErro("Relatório Gerencial: " + std::to_string(i) + " não foi cadastrado.");
    fsAguardaImpressao = true;
    // The report is opened by its description, cut to 15 characters after recoding.
    EnviaComando("43|" + CodificarPaginaDeCodigoECF(rg->Descricao).substr(0, 15));
}

void TBrioECFSwedaSTX::LinhaRelatorioGerencial(const std::string& Linha, int) {
    std::string texto = TBrioECF::AjustaLinhas(Linha, Colunas());
    if (!fpTermica) {
        EnviaTextoLinhaPorLinha(texto, "25|");
        return;
    }
    const size_t col = static_cast<size_t>(std::max(1, Colunas()));
    // Each round sends one piece from the front: either a whole STX...ETX command, as
    // TraduzirTagBloco builds for bar codes, or the plain text up to the next STX.
    while (!texto.empty()) {
        size_t n = 0;
        const size_t etx = texto.find(stx::ETX);
        if (texto[0] == stx::STX && etx != std::string::npos) {
            n = etx + 1;
        } else {
            // The search starts at index 1, so the piece is never empty even if an STX stands
            // first.
            const size_t proximo = texto.find(stx::STX, 1);
            n = proximo == std::string::npos ? texto.size() : proximo;
        }
        if (n == 0) n = texto.size();
        // A piece above 1190 characters is cut after the last line feed within that limit; without
        // one, a single row of col characters is taken.
        if (n > 1190) {
            const size_t lf = texto.substr(0, 1190).rfind('\n');
            n = lf == std::string::npos || lf == 0 ? col : lf + 1;
        }
        const std::string pedaco = texto.substr(0, n);
        // One unit of time per 4 line feeds. From 16 line feeds on the value exceeds 3 and the end
        // of printing is awaited.
        const int tempo = static_cast<int>(std::count(pedaco.begin(), pedaco.end(), '\n') / 4);
        if (tempo > 3) fsAguardaImpressao = true;
        // The STX and ETX only mark the piece inside the text; they are taken off because the
        // command gets its own frame when sent.
        if (pedaco[0] == stx::STX)
            EnviaComando(pedaco.substr(1, pedaco.size() >= 2 ? pedaco.size() - 2 : 0), tempo);
        else
            EnviaComando("25|" + pedaco, tempo);
        // A piece that fills the row exactly has already used the line, so a line feed right
        // behind it is skipped, or it would add a blank line. With 56 columns, 57 characters are
        // removed.
        if (pedaco.size() == col && pedaco.back() != '\n' && n < texto.size() && texto[n] == '\n') ++n;
        texto.erase(0, std::min(n, texto.size()));
    }
}

void TBrioECFSwedaSTX::AbreCupomVinculado(const std::string&, const std::string& CodFormaPagto, const std::string&,
                                          double Valor) {
    EnviaComando("50|" + CodFormaPagto + "|" + FormataValor(2, Valor));
}

void TBrioECFSwedaSTX::LinhaCupomVinculado(const std::string& Linha) { LinhaRelatorioGerencial(Linha, 0); }

void TBrioECFSwedaSTX::FechaRelatorio() {
    // Sends nothing but the status query unless a report is open, so CancelaCupom can call it in
    // any state.
    if (Estado() == estRelatorio) FechaCupom({}, 0);
}

// ---- Small commands ------------------------------------------------------------------------------

void TBrioECFSwedaSTX::CortaPapel(bool CorteParcial) {
    // Only protocol letters after "D" are told the kind of cut; for the others CorteParcial has no
    // effect.
    EnviaComando(fsVerProtocolo > "D" ? (CorteParcial ? "62|1" : "62|2") : "62");
}

void TBrioECFSwedaSTX::AbreGaveta() {
    EnviaComando("11");
    Dorme(200);
}

void TBrioECFSwedaSTX::IdentificaOperador(const std::string& Nome) { EnviaComando_ECF("56|" + rtl::LeftStr(Nome, 20)); }

void TBrioECFSwedaSTX::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    const size_t col = static_cast<size_t>(std::max(0, Colunas()));
    // Each text is filled or cut to exactly one row, so the name starts on the second line.
    EnviaComando("39|D|" + Pad(MD5, col) + Pad(NomeVersao, col));
}

std::string TBrioECFSwedaSTX::TraduzirTag(const std::string& ATag) {
    const std::string SYN = "\x16";
    // A style is switched by SYN plus one code character. The four closing tags share a single
    // code, and an unknown tag gives an empty text.
    if (ATag == "<e>") return SYN + '\xab';
    if (ATag == "<n>") return SYN + '\xa7';
    if (ATag == "<s>") return SYN + '\xa3';
    if (ATag == "<c>") return SYN + 'A';
    if (ATag == "</e>" || ATag == "</n>" || ATag == "</s>" || ATag == "</c>") return SYN + '\xaf';
    return {};
}

std::string TBrioECFSwedaSTX::TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) {
    // Digitos is the fixed number of digits sent, 0 for free length. SoAcimaDeE limits the symbol
    // to protocol letters after "E".
    struct TCodigo {
        const char* Tag;
        char Tipo;
        int Digitos;
        bool SoAcimaDeE;
    };
    static const TCodigo codigos[] = {{"<ean8>", 'D', 7, false},    {"<ean13>", 'C', 12, false},
                                      {"<inter>", 'F', 0, false},   {"<code39>", 'E', 0, false},
                                      {"<code93>", 'I', 0, true},   {"<code128>", 'J', 0, true},
                                      {"<upca>", 'A', 11, false},   {"<codabar>", 'G', 0, false}};
    const TCodigo* c = nullptr;
    for (const TCodigo& k : codigos)
        if (ATag == k.Tag) c = &k;
    // A tag outside the table returns its content unchanged, while a symbol this protocol lacks
    // returns nothing, so its content is left out.
    if (!c) return Conteudo;
    if (c->SoAcimaDeE && !(fsVerProtocolo > "E")) return {};

    const TBrioECFConfigBarras* cfg = fpOwner ? fpOwner->ConfigBarras() : nullptr;
    const int alturaCfg = cfg ? cfg->Altura : 0;
    const int larguraCfg = cfg ? cfg->LarguraLinha : 0;
    // A setting of 0 means the default, 16 high and 2 wide; other values are forced into 3 to 32
    // and 1 to 5, so a height of 50 becomes 32.
    const int altura = alturaCfg == 0 ? 16 : std::clamp(alturaCfg, 3, 32);
    const int largura = larguraCfg == 0 ? 2 : std::clamp(larguraCfg, 1, 5);
    const char* mostra = cfg && cfg->MostrarCodigo ? "2" : "0";

    std::string cod = rtl::Trim(Conteudo);
    if (c->Digitos > 0) {
        const size_t d = static_cast<size_t>(c->Digitos);
        // Longer codes are cut and shorter ones filled with zeros on the left: "789" as ean13
        // becomes "000000000789". Since 12 digits are kept for ean13 and 7 for ean8, a check digit
        // typed at the end is dropped.
        cod = cod.size() >= d ? cod.substr(0, d) : std::string(d - cod.size(), '0') + cod;
    }
    // STX and ETX let LinhaRelatorioGerencial recognise this as a command within the text and send
    // it apart from the printed lines.
    return std::string(1, stx::STX) + "10|" + c->Tipo + "|" + cod + "|1|" + std::to_string(altura) + "|" +
           std::to_string(largura) + "|" + mostra + "|A|0" + stx::ETX;
}

void RegistraDriverSwedaSTX() {
    // Registers a factory: a new driver is created for the owner passed in, and ownership goes to
    // the caller.
    TBrioECF::RegistraDriver(ecfSwedaSTX, [](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TBrioECFSwedaSTX>(AOwner);
    });
}

}  // namespace ecf
