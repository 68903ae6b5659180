/*
 * Plays the printer's end of a framed serial protocol for a driver under test. Bytes reach Recebe
 * through the peer's handler; it cuts out frames, checks their sum and hands each command to
 * Atende, which gets a return code from Executa or from a forced failure and sends the frame built
 * by MontaResposta. Executa keeps a small document state: FDocumento is 0 when nothing is open, 1
 * for a coupon, and 2 or 8 for the documents opened by 0E01 and 0E30. The public methods arm
 * faults or read the state, and they share one mutex with the handler.
 */
#include "sim/EpsonSim.h"

#include <cstdio>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

constexpr char STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15, ESC = 0x1b, FS = 0x1c;

// The control bytes that frame and separate fields, plus the rest of 1Ah to 1Fh, which includes
// ESC itself. Escapa and Campos both rely on this set, so they must change together.
bool PrecisaEscape(unsigned char c) { return c == 0x02 || c == 0x03 || (c >= 0x1A && c <= 0x1F); }

std::string Escapa(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        if (PrecisaEscape(c)) r += ESC;
        r += static_cast<char>(c);
    }
    return r;
}

// Adds the bytes and prints the total as at least four uppercase hex digits. The bytes 02h 80h 03h
// add up to 85h and give "0085".
std::string Soma(const std::string& s) {
    unsigned long v = 0;
    for (unsigned char c : s) v += c;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04lX", v);
    return buf;
}

std::string Hex(const std::string& bytes) {
    std::string r;
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        r += buf;
    }
    return r;
}

// Inverse of Hex: "0A01" becomes the bytes 0Ah 01h. An odd last digit is ignored, and a pair that
// does not start with a hex digit makes std::stoi throw.
std::string Bytes(const std::string& hex) {
    std::string r;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) r += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return r;
}

// Splits the bytes between sequence and ETX at unescaped FS, dropping the escapes.
std::vector<std::string> Campos(const std::string& corpo) {
    // Starting with one empty field means the result is never empty, so Recebe can read campos[0]
    // even from a frame with no body.
    std::vector<std::string> r(1);
    for (size_t i = 0; i < corpo.size(); ++i) {
        const char c = corpo[i];
        // ESC is dropped only before a byte that needs escaping; before any other byte, or at the
        // end, it stays as data.
        if (c == ESC && i + 1 < corpo.size() && PrecisaEscape(static_cast<unsigned char>(corpo[i + 1]))) {
            r.back() += corpo[++i];
        } else if (c == FS) {
            r.emplace_back();
        } else {
            r.back() += c;
        }
    }
    return r;
}

// Empty, non-numeric and out-of-range text all count as 0, so the checks in Executa can refuse
// them by value instead of handling exceptions.
int64_t Num(const std::string& s) {
    try {
        return s.empty() ? 0 : std::stoll(s);
    } catch (const std::exception&) {
        return 0;
    }
}

int64_t Potencia10(int n) {
    int64_t v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

}  // namespace

TEpsonSim::TEpsonSim(TPtyPeer& peer) : TEpsonSim(peer, TConfig()) {}

TEpsonSim::TEpsonSim(TPtyPeer& peer, TConfig cfg) : FPeer(peer), FCfg(std::move(cfg)) {
    // The handler captures this, so the object must stay at the same address while the handler is
    // installed.
    FPeer.SetHandler([this](TPtyPeer& p, std::string& pending) { Recebe(p, pending); });
}

// Removes the handler so that the peer, which may outlive this object, does not keep a callback to
// it.
TEpsonSim::~TEpsonSim() { FPeer.SetHandler({}); }

std::vector<TEpsonSim::TComando> TEpsonSim::Comandos() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FComandos;
}
std::vector<std::string> TEpsonSim::Frames() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FFrames;
}
void TEpsonSim::LimpaRegistro() {
    std::lock_guard<std::mutex> l(FMutex);
    FComandos.clear();
    FFrames.clear();
}
// Joins the accepted commands with spaces, adding the extension only when it is not "0000", for
// example "0A01 0A04/0006 0A06".
std::string TEpsonSim::Sequencia() const {
    std::lock_guard<std::mutex> l(FMutex);
    std::string r;
    for (const auto& c : FComandos) {
        if (!r.empty()) r += ' ';
        r += c.Comando;
        if (c.Extensao != "0000") r += "/" + c.Extensao;
    }
    return r;
}
// Arms one entry per command code, whatever the extension; a second call for the same code
// replaces the first, count included.
void TEpsonSim::FalhaComando(const std::string& comando, const std::string& retorno, int vezes) {
    std::lock_guard<std::mutex> l(FMutex);
    FFalhas[comando] = {retorno, vezes};
}
void TEpsonSim::ChecksumErrado(int n) {
    std::lock_guard<std::mutex> l(FMutex);
    FChecksumErrado = n;
}
// The next n valid frames get this byte in place of the ACK and are not executed; a byte of 0
// means they get no answer at all.
void TEpsonSim::RespostaACK(uint8_t byte, int n) {
    std::lock_guard<std::mutex> l(FMutex);
    FByteACK = byte;
    FFalhasACK = n;
}
void TEpsonSim::Mudo(bool on) {
    std::lock_guard<std::mutex> l(FMutex);
    FMudo = on;
}
void TEpsonSim::Lixo(int n) {
    std::lock_guard<std::mutex> l(FMutex);
    FLixo = n;
}
void TEpsonSim::Interrupcao(int n) {
    std::lock_guard<std::mutex> l(FMutex);
    FInterrupcao = n;
}
void TEpsonSim::SequenciaErrada(int n) {
    std::lock_guard<std::mutex> l(FMutex);
    FSeqErrada = n;
}
void TEpsonSim::StxComoACK(int n) {
    std::lock_guard<std::mutex> l(FMutex);
    FStxACK = n;
}
int TEpsonSim::Documento() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FDocumento;
}
int64_t TEpsonSim::SubtotalCentavos() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FSubtotal;
}
int TEpsonSim::COO() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FCOO;
}
int TEpsonSim::NAKsRecebidos() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FNAKs;
}
int TEpsonSim::ACKsRecebidos() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FACKs;
}
void TEpsonSim::SetDocumento(int d) {
    std::lock_guard<std::mutex> l(FMutex);
    FDocumento = d;
}
void TEpsonSim::SetCampo0810(const std::string& v) {
    std::lock_guard<std::mutex> l(FMutex);
    FCampo0810 = v;
}

void TEpsonSim::Recebe(TPtyPeer& peer, std::string& pending) {
    // Held for the whole pass, including Atende and Executa, which therefore must not lock FMutex
    // or call the public methods that do.
    std::lock_guard<std::mutex> l(FMutex);
    while (!pending.empty()) {
        const char c = pending[0];
        if (c == ACK) {
            ++FACKs;
            pending.erase(0, 1);
            continue;
        }
        if (c == NAK) {
            // The program refused the reply: send it again, this time right.
            ++FNAKs;
            pending.erase(0, 1);
            // FUltimaResposta holds the well-formed reply, even when what went out was damaged on
            // purpose, so one NAK is enough to recover.
            if (!FUltimaResposta.empty()) peer.Send(FUltimaResposta);
            continue;
        }
        // Outside a frame, unknown bytes are thrown away one at a time until the next STX.
        if (c != STX) {
            pending.erase(0, 1);
            continue;
        }
        // STX seq ... ETX c c c c; an escaped ETX is data.
        size_t etx = std::string::npos;
        // The scan starts after STX and the sequence byte, which is sent unescaped and must not be
        // taken for ESC or ETX.
        for (size_t i = 2; i < pending.size(); ++i) {
            if (pending[i] == ESC) {
                ++i;
                continue;
            }
            if (pending[i] == ETX) {
                etx = i;
                break;
            }
        }
        // Four check digits follow ETX, so the frame ends at etx + 5. An incomplete frame stays in
        // pending until more bytes arrive.
        if (etx == std::string::npos || pending.size() < etx + 5) return;
        const std::string frame = pending.substr(0, etx + 5);
        pending.erase(0, etx + 5);
        FFrames.push_back(frame);
        // The sum covers STX to ETX, escapes included, so it must be checked on the raw frame
        // before Campos removes them.
        if (Soma(frame.substr(0, etx + 1)) != frame.substr(etx + 1)) {
            peer.Send(std::string(1, NAK));
            continue;
        }
        std::vector<std::string> campos = Campos(frame.substr(2, etx - 2));
        TComando cmd;
        cmd.Seq = static_cast<uint8_t>(frame[1]);
        cmd.Comando = Hex(campos[0]);
        cmd.Extensao = campos.size() > 1 ? Hex(campos[1]) : std::string("0000");
        // Parameters start after the command and the extension. With the command alone, begin + 1
        // equals end and the list is empty.
        cmd.Params.assign(campos.begin() + (campos.size() > 1 ? 2 : 1), campos.end());
        // Such a frame is already in FFrames but never reaches FComandos, so Frames shows the
        // attempts and Comandos only what was carried out.
        if (FFalhasACK > 0) {
            --FFalhasACK;
            if (FByteACK != 0) peer.Send(std::string(1, static_cast<char>(FByteACK)));
            continue;
        }
        FComandos.push_back(cmd);
        Atende(peer, cmd);
    }
}

void TEpsonSim::Atende(TPtyPeer& peer, const TComando& c) {
    std::vector<std::string> campos;
    std::string retorno;
    auto f = FFalhas.find(c.Comando);
    // A forced failure skips Executa and leaves the document state as it was. With a count of 2,
    // the first use leaves 1 and the second removes the entry.
    if (f != FFalhas.end() && f->second.second > 0) {
        retorno = f->second.first;
        if (--f->second.second == 0) FFalhas.erase(f);
    } else {
        retorno = Executa(c, campos);
    }
    const std::string resposta = MontaResposta(c.Seq, retorno, campos);
    std::string saida;
    if (FStxACK > 0) {
        --FStxACK;
        saida = resposta;  // the reply's own STX stands for the handshake
    } else {
        saida = std::string(1, ACK);
        // The command has already run by now; the driver gets the handshake but never the reply.
        if (FMudo) {
            peer.Send(saida);
            return;
        }
        if (FInterrupcao > 0) {
            --FInterrupcao;
            // A complete frame with sequence 80h and a correct sum, placed between the ACK and the
            // real reply. The explicit length is 7, and the literal is split so that the digits of
            // the sum are not read as part of the \x03 escape.
            saida += std::string("\x02\x80\x03" "0085", 7);
        }
        if (FSeqErrada > 0) {
            // A stale reply first, the right one a moment later.
            --FSeqErrada;
            // The stale frame is valid except for its sequence, which is one higher. FFh wraps to
            // 81h, skipping the 80h used by the interruption frame.
            peer.Send(saida + MontaResposta(static_cast<uint8_t>(c.Seq == 0xFF ? 0x81 : c.Seq + 1), retorno, campos));
            saida.clear();
            FUltimaResposta = resposta;
            peer.Send(resposta, 100);
            return;
        }
        if (FLixo > 0) {
            --FLixo;
            // Framed like a reply, but "ZZZZ" can never equal a sum in hex digits. This fault
            // takes precedence over the wrong checksum, whose counter then waits for a later
            // reply.
            saida += "\x02lixo sem fim\x03" "ZZZZ";
        } else if (FChecksumErrado > 0) {
            --FChecksumErrado;
            std::string ruim = resposta;
            // Changes only the last digit of the sum, and always to a different one: '0' becomes
            // '1', anything else becomes '0'.
            ruim[ruim.size() - 1] = ruim.back() == '0' ? '1' : '0';
            saida += ruim;
        } else {
            saida += resposta;
        }
    }
    FUltimaResposta = resposta;
    peer.Send(saida);
}

std::string TEpsonSim::MontaResposta(uint8_t seq, const std::string& retorno,
                                     const std::vector<std::string>& campos) const {
    // The open document goes in the low bits of the fiscal status: an open coupon gives C001h, and
    // document 2 gives C002h, whose 02h byte Escapa then has to protect.
    const int fiscal = 0xC000 | FDocumento;
    const int impressora = FCfg.ChequePosicionado ? 0x60 : 0;
    std::string r;
    r += STX;
    r += static_cast<char>(seq);
    // The brace list builds a string of exactly two bytes, so a zero status byte is kept rather
    // than ending the text.
    r += Escapa(std::string{static_cast<char>(impressora >> 8), static_cast<char>(impressora & 0xFF)});
    r += FS;
    r += Escapa(std::string{static_cast<char>(fiscal >> 8), static_cast<char>(fiscal & 0xFF)});
    r += FS;
    // Two separators in a row leave an empty field before the return code, and another empty one
    // follows the code. Each reply field then brings its own FS, so a reply without fields still
    // has the full header.
    r += FS;
    r += Escapa(Bytes(retorno));
    r += FS;
    for (size_t i = 0; i < campos.size(); ++i) {
        r += FS;
        r += Escapa(campos[i]);
    }
    r += ETX;
    return r + Soma(r);
}

// Runs one command on the state; the return code and the reply fields.
std::string TEpsonSim::Executa(const TComando& c, std::vector<std::string>& campos) {
    const std::string& k = c.Comando;
    // A parameter that was not sent reads as empty text, which Num turns into 0.
    auto p = [&](size_t i) { return i < c.Params.size() ? c.Params[i] : std::string(); };
    auto cents = [](int64_t v) { return std::to_string(v); };
    // These commands are accepted in any state and change nothing here.
    if (k == "0001" || k == "0A20" || k == "0A22" || k == "0A23" || k == "0701" || k == "0702" || k == "0707" ||
        k == "0510" || k == "0550" || k == "0210" || k == "050C" || k == "0570" || k == "0540" || k == "0572")
        return "0000";
    if (k == "0905") {
        campos = {std::to_string(FCfg.Colunas)};
        return "0000";
    }
    if (k == "0585") {
        campos = {std::to_string(FCfg.DecimaisQtd), std::to_string(FCfg.DecimaisPreco)};
        return "0000";
    }
    if (k == "090A") {
        campos.assign(15, "N");
        if (FCfg.Cheque) campos[4] = "S";
        if (!FCfg.CMC7.empty()) campos[14] = "S";
        return "0000";
    }
    // Cheque station: positions (EE18, EE1A), the cheque (EE10), cancel (EE12); CMC-7 (0721, 0724, 0722).
    if (k == "EE18" || k == "EE1A" || k == "EE10" || k == "EE12") return FCfg.Cheque ? "0000" : "0101";
    if (k == "0721" || k == "0722" || k == "0724") {
        if (FCfg.CMC7.empty()) return "0101";
        if (k == "0724") campos = {FCfg.CMC7};
        return "0000";
    }
    if (k == "0402") {
        campos = {"EP0123456789", "MFD0123456", "TM-T81", FCfg.SubModelo, "", "01.00.01", "", "", "01012020"};
        return "0000";
    }
    if (k == "0507") {
        campos = {"  MINHA LOJA  ", "", "", "", "", " 12345678000195 ", "123456789", "IM1", "001", "loja 002",
                  "", " OPERADOR "};
        return "0000";
    }
    if (k == "0551") {
        campos = {"OPERADOR"};
        return "0000";
    }
    if (k == "0502") {
        campos = {"25122026", "134501"};
        return "0000";
    }
    if (k == "0810") {
        campos = {FCampo0810};
        return "0000";
    }
    if (k == "0A0A") {
        // Subtotals exist only for an open coupon; the other document types are refused too.
        if (FDocumento != 1) return "0102";
        campos.assign(11, "");
        campos[0] = cents(FSubtotal);
        campos[2] = cents(FPago);
        campos[10] = FPagamento ? "2" : "1";
        return "0000";
    }
    if (k == "0907") {
        campos = {std::to_string(FCOO), std::to_string(FCRZ), "3", std::to_string(FGNF), "0", "0", "0",
                  std::to_string(FCCF), "0", "0", "0", "0", std::to_string(FCOO)};
        return "0000";
    }
    if (k == "0906") {
        campos.assign(21, "0");
        campos[0] = cents(FGT);
        return "0000";
    }
    if (k == "080A") {
        campos = {"25122026", "080000", "24122026", "230000", "000090", "", "", "2000"};
        return "0000";
    }
    if (k == "0908") {
        campos = {std::to_string(FUltimoDoc)};
        return "0000";
    }
    if (k == "0708") {
        campos = {"N"};
        return "0000";
    }
    if (k == "0542") {
        campos = {"T01", "1800", "0", "T02", "1200", "0", "S01", "500", "0"};
        return "0000";
    }
    if (k == "0901") {
        campos = {c.Extensao == "0002" ? "1" : "3"};
        return "0000";
    }
    if (k == "050D") {
        static const char* const nomes[][2] = {{"Dinheiro", "N"}, {"Cheque", "N"}, {"Cartao", "S"}};
        const int64_t pos = Num(p(0));
        // The check keeps pos - 1 inside the table of three, and also refuses a missing or
        // non-numeric position, which Num reads as 0.
        if (pos < 1 || pos > 3) return "090C";
        campos = {nomes[pos - 1][0], nomes[pos - 1][1]};
        return "0000";
    }
    if (k == "0902") {
        if (c.Extensao == "0001") {
            if (Num(p(0)) > 2) return "0701";
            campos = {Num(p(0)) == 1 ? "SANGRIA" : "FUNDO DE TROCO", "0", "0"};
        } else if (c.Extensao == "0002") {
            campos = {"GERENCIAL", "2"};
        } else {
            campos = {p(0), "0"};
        }
        return "0000";
    }
    if (k == "0903") {
        if (FDocumento != 1) return "0102";
        campos = {std::to_string(FItens)};
        return "0000";
    }
    if (k == "0A03" || k == "0E03") {
        campos = {cents(FSubtotal)};
        return "0000";
    }
    if (k == "0A01") {
        // A coupon opens only when nothing else is open. The totals of the previous one are kept
        // until this point, because cancelling after closing still reports them.
        if (FDocumento != 0) return "0101";
        FDocumento = 1;
        FSubtotal = FPago = FDescontoAcrescimo = 0;
        FItens = 0;
        FPagamento = false;
        ++FCOO;
        return "0000";
    }
    if (k == "0A02" || k == "0A12") {
        if (FDocumento != 1) return "0101";
        // Once a payment, or a 0A04 or 0A07 with extension 0006 or 0007, has set FPagamento, the
        // coupon takes no more items.
        if (FPagamento) return "0A02";
        if (p(1).empty()) return "0A04";
        const int64_t qtd = Num(p(2)), preco = Num(p(4));
        if (qtd <= 0) return "0A22";
        // Multiplies before dividing to keep the decimals of the quantity; the division truncates.
        // With three decimals, 1500 at 250 gives 375000 / 1000 = 375 cents.
        FSubtotal += qtd * preco / Potencia10(FCfg.DecimaisQtd);
        campos = {std::to_string(++FItens)};
        return "0000";
    }
    if (k == "0A04" || k == "0A07") {
        if (FDocumento != 1) return "0101";
        // The value is the second parameter in 0A07 and the first in 0A04.
        const int64_t v = Num(p(k == "0A07" ? 1 : 0));
        // 0006 lowers the subtotal and 0007 raises it, and both end the item phase. 0001 lowers it
        // and lets items continue, and 0011 leaves it unchanged.
        if (c.Extensao == "0006")
            FSubtotal -= v, FPagamento = true;
        else if (c.Extensao == "0007")
            FSubtotal += v, FPagamento = true;
        else if (c.Extensao == "0001" || c.Extensao == "0011")
            FSubtotal -= c.Extensao == "0011" ? 0 : v;
        campos = {cents(FSubtotal)};
        return "0000";
    }
    if (k == "0A05") {
        if (FDocumento != 1) return "0101";
        const int64_t v = Num(p(1));
        if (v <= 0) return "0A0B";
        FPagamento = true;
        FPago += v;
        // Replies with what is still due and the change, never negative: a subtotal of 1000 with
        // 1500 paid gives 0 and 500.
        campos = {cents(std::max<int64_t>(0, FSubtotal - FPago)), cents(std::max<int64_t>(0, FPago - FSubtotal))};
        return "0000";
    }
    if (k == "0A06") {
        if (FDocumento != 1) return "0101";
        // Closing needs full payment, which also keeps the change in the reply from being
        // negative. A coupon with a subtotal of 0 closes without any payment.
        if (FPago < FSubtotal) return "0A09";
        FDocumento = 0;
        FGT += FSubtotal;
        ++FCCF;
        FUltimoDoc = 1;
        campos = {std::to_string(FCCF), cents(FPago), cents(FPago - FSubtotal)};
        return "0000";
    }
    if (k == "0A18") {
        if (c.Extensao == "0008") {
            // Accepts the open coupon or the last one closed. Setting FUltimoDoc to 23 below makes
            // a second cancellation in a row fail with 0A12.
            if (FDocumento != 1 && FUltimoDoc != 1) return "0A12";
            const int64_t cancelado = FSubtotal;
            FDocumento = 0;
            FUltimoDoc = 23;
            campos = {"0", cents(cancelado)};
            return "0000";
        }
        if (FDocumento != 1) return "0101";
        // Items are numbered from 1, as 0A02 returned them: after three sales, 1 to 3 are accepted
        // and 0 or 4 refused.
        if (c.Extensao == "0004" && (Num(p(0)) < 1 || Num(p(0)) > FItens)) return "0A16";
        campos = {cents(FSubtotal), "0"};
        return "0000";
    }
    if (k == "0E01") {
        if (FDocumento != 0) return "0101";
        // Extension 0004 opens document 2, which takes only text lines; any other opens 8, which
        // also takes the values and payments of 0E15 and 0E1A.
        FDocumento = c.Extensao == "0004" ? 2 : 8;
        FSubtotal = FPago = 0;
        ++FCOO;
        return "0000";
    }
    if (k == "0E30") {
        if (FDocumento != 0) return "0101";
        FDocumento = 2;
        ++FCOO;
        return "0000";
    }
    if (k == "0E02") return (FDocumento == 2 || FDocumento == 8) ? "0000" : "0101";
    if (k == "0E15") {
        if (FDocumento != 8) return "0101";
        FSubtotal += Num(p(1));
        return "0000";
    }
    if (k == "0E16") {
        campos = {cents(FSubtotal)};
        return FDocumento == 8 ? "0000" : "0101";
    }
    if (k == "0E1A") {
        if (FDocumento != 8) return "0101";
        FPago += Num(p(1));
        campos = {cents(std::max<int64_t>(0, FSubtotal - FPago)), "0"};
        return "0000";
    }
    if (k == "0E18") {
        if (FDocumento != 8) return "0101";
        // Only extension 0008 ends the document; the others answer with the subtotal and leave it
        // open.
        if (c.Extensao == "0008") FDocumento = 0;
        campos = {"0", cents(FSubtotal)};
        return "0000";
    }
    if (k == "0E06") {
        if (FDocumento != 2 && FDocumento != 8) return "0101";
        // Records which type was closed, so it must run before FDocumento goes back to 0.
        FUltimoDoc = FDocumento == 2 ? 14 : 24;
        FDocumento = 0;
        return "0000";
    }
    if (k == "0802" || k == "0805") {
        // 0001 delivers the first lines with "S" and 0003 the last one with "N"; other extensions
        // get no fields.
        if (c.Extensao == "0001")
            campos = {"", "S", "LEITURA X", "linha 1"};
        else if (c.Extensao == "0003")
            campos = {"", "N", "linha 2"};
        FUltimoDoc = 3;
        return "0000";
    }
    if (k == "0801") {
        // Refused while any document is open. The command is kept with its parameters in FZ, and
        // the new FCRZ shows up in 0907 and 090D.
        if (FDocumento != 0) return "0102";
        FZ.push_back(c);
        ++FCRZ;
        FUltimoDoc = 2;
        return "0000";
    }
    if (k == "090D") {
        // Fields 0 to 24 are fixed, so the pairs of rate and amount appended below start at index
        // 25.
        campos.assign(25, "0");
        campos[0] = std::to_string(FCRZ);
        campos[1] = std::to_string(FCOO);
        campos[3] = "12345";
        campos[22] = "25122026";
        campos[23] = "003000";
        campos[24] = cents(FGT);
        if (c.Extensao == "0001") {
            campos.insert(campos.end(), {"500", "1000", "700", "99"});  // 7% is not programmed
        } else {
            campos.insert(campos.end(), {"1800", "2000", "1200", "300"});
        }
        return "0000";
    }
    if (k == "0910") {
        // The extension is compared as a hex number: below 8 there is no data, 8 to 0Bh bring two
        // entries and "S", and 0Ch upward bring one and "N".
        const int ext = std::stoi(c.Extensao, nullptr, 16);
        if (ext < 8) return "0000";
        campos = ext < 0x0C ? std::vector<std::string>{"MF 1", "MF 2", "S"} : std::vector<std::string>{"MF 3", "N"};
        return "0000";
    }
    // A command that no branch above recognises ends here, with the state untouched.
    return "0202";
}

}  // namespace sim
