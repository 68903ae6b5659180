/*
 * Answers the driver's text commands from a small model of the printer. The peer's handler
 * extracts a frame, State::Responde checks it against the bit masks A, B, C, D and R, updates
 * totals and returns a signed reply, which the handler frames and sends. A coupon runs through
 * "10" to open, "11" to sell, "07" to pay and "08S" to close, and steps out of order get an error
 * number. The queries "32" and "34M" read back the same masks and totals. The handler and the
 * accessors share State under its mutex.
 */
#include "sim/MecafSim.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sim/EnvioEmPedacos.h"
#include "sim/PtyPeer.h"
#include "sim/SimCampos.h"

namespace sim {

namespace {
bool Comeca(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
// Drops the sign and writes only the magnitude, so a caller that needs the sign sends it
// separately, as register 97 does.
std::string Z(int64_t v, int n) { return campos::Zeros(v < 0 ? -v : v, static_cast<size_t>(n)); }

// The printer's framing: a command comes as STX ESC "$" + its text + ETX, a reply goes as
// STX + its text + ETX; there is no check byte and no sequence.
constexpr char kSTX = '\x02';
constexpr char kETX = '\x03';
constexpr char kESC = '\x1b';
// The text of a command frame; empty when the frame does not begin with STX ESC "$".
std::string TextoDoComando(const std::string& frame) {
    // Four bytes is the bare frame. STX ESC "$10" ETX has six, and removing the four framing bytes
    // leaves "10". A frame with no text also gives an empty result, which the handler treats as
    // malformed.
    if (frame.size() < 4 || frame[0] != kSTX || frame[1] != kESC || frame[2] != '$' || frame.back() != kETX) return {};
    return frame.substr(3, frame.size() - 4);
}
// The queries, whose replies carry data where the others carry the status number.
bool EhConsulta(const std::string& c) { return c == "30" || c == "31" || c == "32" || c == "33" || Comeca(c, "34M"); }
// Two digits for the low eight bits, so 0x4A gives "4A".
std::string Hex(int v) {
    const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}
// One character that is not a digit makes the whole field zero, so "12 " reads as 0, as does an
// empty field.
int64_t Num(const std::string& s) {
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}
// Cuts longer text as well as filling shorter text, which keeps reply fields at a fixed width.
std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}
}  // namespace

struct TMecafSim::State {
    std::mutex M;
    TConfig Cfg;
    std::vector<std::string> Comandos;
    std::map<int, std::string> Registros;
    // In A, 0x01 is an open coupon, 0x04 and 0x20 block opening one, and 0x40 is switched by "27+"
    // and "27-". In C, 0x02 marks a subtotal adjustment and 0x10 a payment. R holds the open
    // report in its low three bits.
    int A = 0, B = 0, C = 0, D = 0, R = 0;
    // UltimoCupom keeps the value of the last closed coupon for "14", and is zero once that coupon
    // has been cancelled.
    int64_t Sub = 0, Pago = 0, UltimoCupom = 0;
    std::vector<int64_t> Itens;  // totals; -1 cancelled
    std::map<std::string, int64_t> PorAliquota;
    int64_t Bruta = 0, Desc = 0, Acres = 0, Cancel = 0;
    std::map<int, int64_t> PorNome;
    std::string RecusaPrefixo;
    int RecusaNumero = 0;
    bool Mudo = false, Pouco = false;
    int Atraso = 0;
    size_t Pedaco = 0;
    int Intervalo = 0;
    std::string Proxima;
    bool TemProxima = false;
    std::string Leitura;

    // Looks for these numbers anywhere in the version text. The answer sets the width of the
    // quantity field in Vende.
    bool Novo() const {
        for (const char* g : {"201", "301", "400", "302"})
            if (Cfg.Versao.find(g) != std::string::npos) return true;
        return false;
    }
    static std::string Ok(const std::string& dados = "00") { return "+0000" + dados; }
    static std::string Erro(int n) { return "-0000" + Z(n, 2); }
    // The answer of a command that succeeded: status "00", or "01" while paper is low.
    std::string Acao() const { return Ok(Pouco ? "01" : "00"); }

    // A value set by the test takes precedence over the computed one. An unknown number reads as
    // fifteen zeros instead of an error.
    std::string Registro(int n) {
        const auto o = Registros.find(n);
        if (o != Registros.end()) return Ok(o->second);
        auto v = [](int64_t x, int w = 15) { return Z(x, w); };
        // The key must have the form that Vende takes from the command: a sale under "T05" shows
        // up in register 5.
        if (n >= 0 && n <= 15) return Ok(v(PorAliquota["T" + Z(n, 2)]));
        if (n >= 50 && n <= 81) {
            const auto it = Cfg.Nomes.find(n - 50);
            return Ok(Pad(it == Cfg.Nomes.end() ? "" : it->second, 16) + v(PorNome[n - 50]));
        }
        switch (n) {
        case 32: return Ok(v(PorAliquota["I00"]));
        case 33: return Ok(v(PorAliquota["N00"]));
        case 34: return Ok(v(PorAliquota["F00"]));
        case 36: return Ok(v(Desc));
        case 37: return Ok(v(Acres));
        case 38: return Ok(v(Cancel));
        case 39: return Ok(v(Cfg.GrandeTotal, 19));
        case 40: return Ok(v(Bruta, 19));
        case 41: return Ok(Z(Cfg.COO, 6));
        case 42: return Ok(Z(Cfg.CRZ, 4));
        case 43: return Ok(Z(Cfg.CRO, 4));
        case 47: return Ok(Cfg.Versao);
        case 48: return Ok(Z(Cfg.NumECF, 6));
        case 49: return Ok(Cfg.NumSerie);
        case 82: return Ok("000050" "000100");
        case 83: return Ok(Cfg.DataUltimaZ);
        // Rounding is kept in the configuration and merged only here, so R itself stays limited to
        // the report bits.
        case 84: return Ok(Hex(R | (Cfg.Arredonda ? 0x40 : 0)));
        case 86: {
            int h = 0, l = 0;
            // Builds a 16-bit mask of the service rates, high byte first. Indexes 3 and 9 set 0x08
            // in l and 0x02 in h, giving "000208".
            for (int s : Cfg.Servico) (s >= 8 ? h : l) |= 1 << (s >= 8 ? s - 8 : s);
            return Ok("00" + Hex(h) + Hex(l));
        }
        case 87: return Ok(v(0) + v(0) + v(0));
        case 88: return Ok(Pad(Cfg.CNPJ, 18) + Pad(Cfg.IE, 15));
        case 96: return Ok(v(Sub));
        case 97: {
            const int64_t d = Pago - Sub;
            // The difference goes as magnitude then sign: 1000 paid on 1200 gives 200 followed by
            // "-".
            return Ok(v(d < 0 ? -d : d) + (d < 0 ? "-" : "+"));
        }
        default: return Ok(v(0));
        }
    }

    // Reads a sale by position: optional flag, quantity, 11-digit price, then a rate of variable
    // length ended by '%' or '&', and the discount. Totals change only after the checks pass, so a
    // refused sale leaves no trace in them.
    std::string Vende(const std::string& c) {
        if (!(A & 1)) return Erro(22);
        // Once the subtotal was adjusted or a payment made, no more items are taken until closing,
        // cancelling or a new opening resets C.
        if (C & 0x12) return Erro(50);
        size_t p = 2;
        const bool novo = Novo();
        bool milesimos = false;
        // The flag character is optional. Only 'H' alters the sum, by giving the price three
        // decimals.
        if (c[p] == '-') ++p;
        else if (c[p] == 'H') milesimos = true, ++p;
        else if (c[p] == 'G') ++p;
        const int wq = novo ? 6 : 7;
        const int64_t qtd = Num(c.substr(p, static_cast<size_t>(wq)));
        p += static_cast<size_t>(wq);
        const int64_t preco = Num(c.substr(p, 11));
        p += 11;
        const size_t fim = c.find_first_of("%&", p);
        if (fim == std::string::npos) return Erro(5);
        const std::string aliq = c.substr(p, fim - p);
        if (aliq.empty() || std::string("TFIN").find(aliq[0]) == std::string::npos) return Erro(14);
        if (aliq[0] == 'T' && !Cfg.Aliquotas.count(static_cast<int>(Num(aliq.substr(1))))) return Erro(18);
        // Total in hundredths: quantity in thousandths times the price (hundredths or thousandths).
        const double bruto = static_cast<double>(qtd) * static_cast<double>(preco) / (milesimos ? 1e4 : 1e3);
        const int64_t total = static_cast<int64_t>(std::llround(bruto));
        int64_t desconto = 0;
        if (c[fim] == '%')
            desconto = static_cast<int64_t>(std::llround(static_cast<double>(total) * Num(c.substr(fim + 1, 4)) / 1e4));
        else
            desconto = Num(c.substr(fim + 1, 15));
        // The net value is stored, so that cancelling the item takes out of Sub exactly what was
        // added. Bruta receives the value before the discount.
        Itens.push_back(total - desconto);
        PorAliquota[aliq] += total - desconto;
        Sub += total - desconto;
        Bruta += total;
        Desc += desconto;
        return Acao();
    }

    // The command is logged before the refusal test, so refused commands appear in Comandos too. A
    // refusal is used up by its first match.
    std::string Responde(const std::string& cmd) {
        Comandos.push_back(cmd);
        if (!RecusaPrefixo.empty() && Comeca(cmd, RecusaPrefixo.c_str())) {
            RecusaPrefixo.clear();
            return Erro(RecusaNumero);
        }
        // The masks do not go in alphabetical order: A, a fixed "00", then D, B and C.
        if (cmd == "32") return Ok(Hex(A) + "00" + Hex(D) + Hex(B) + Hex(C));
        if (Comeca(cmd, "34M") && cmd.size() == 5) return Registro(static_cast<int>(Num(cmd.substr(3))));
        if (cmd == "30") {
            std::string t;
            // Sixteen rates of four digits, zeros for the undefined ones. Testing count first
            // keeps the query from inserting entries, which Vende would then accept as defined
            // rates.
            for (int n = 0; n <= 15; ++n) t += Z(Cfg.Aliquotas.count(n) ? Cfg.Aliquotas[n] : 0, 4);
            return Ok(t);
        }
        if (cmd == "31") return Ok(std::string(346, '0') + Z(Cfg.GNF, 4));
        if (cmd == "33") return Ok(Cfg.DataHora);
        if (Comeca(cmd, "10")) {
            if (A & 0x20) return Erro(28);
            if (A & 0x04) return Erro(29);
            if (A & 1) return Erro(23);
            A |= 1;
            C = 0;
            ++Cfg.COO;
            Sub = Pago = 0;
            Itens.clear();
            return Acao();
        }
        if (Comeca(cmd, "11")) return Vende(cmd);
        if (Comeca(cmd, "12")) {
            const size_t i = static_cast<size_t>(Num(cmd.substr(2, 3)));
            // Items are numbered from 1. The -1 left behind makes a second cancellation of the
            // same item fail.
            if (!(A & 1) || i < 1 || i > Itens.size() || Itens[i - 1] < 0) return Erro(31);
            Sub -= Itens[i - 1];
            Cancel += Itens[i - 1];
            Itens[i - 1] = -1;
            return Acao();
        }
        if (Comeca(cmd, "06")) {
            if (!(A & 1)) return Erro(22);
            const bool acrescimo = cmd[2] == '@';
            // The '@' of a surcharge pushes the amount one position to the right, hence 4 instead
            // of 3.
            const int64_t v = Num(cmd.substr(acrescimo ? 4 : 3, 15));
            (acrescimo ? Acres : Desc) += v;
            Sub += acrescimo ? v : -v;
            C |= 0x02;
            return Acao();
        }
        if (Comeca(cmd, "07")) {
            // Payment is valid in an open coupon or while report bit 0x04 is set, and the payment
            // name must already be defined.
            if (!(A & 1) && !(R & 0x04)) return Erro(22);
            const int idx = static_cast<int>(Num(cmd.substr(2, 2)));
            if (!Cfg.Nomes.count(idx)) return Erro(10);
            const int64_t v = Num(cmd.substr(4, 15));
            Pago += v;
            PorNome[idx] += v;
            C |= 0x10;
            return Acao();
        }
        if (Comeca(cmd, "08S")) {
            if (!(A & 1)) return Erro(22);
            if (Pago < Sub) return Erro(58);
            // The three digits must equal the number of characters after them: "08S005HELLO" has
            // 11, less 6 of header, which is 5.
            if (static_cast<size_t>(Num(cmd.substr(3, 3))) != cmd.size() - 6) return Erro(10);
            Cfg.GrandeTotal += Sub;
            // Saved before Sub is zeroed, since "14" needs it to undo the closed coupon.
            UltimoCupom = Sub;
            A &= ~1;
            C = 0;
            Sub = Pago = 0;
            return Acao();
        }
        if (cmd == "14") {
            if (A & 1) {
                // An open coupon was not yet added to GrandeTotal, so only Cancel changes. The
                // closed one below is taken out of GrandeTotal, once.
                Cancel += Sub;
                A &= ~1;
                C = 0;
                Sub = Pago = 0;
                return Acao();
            }
            if (UltimoCupom <= 0) return Erro(32);
            Cancel += UltimoCupom;
            Cfg.GrandeTotal -= UltimoCupom;
            UltimoCupom = 0;
            return Acao();
        }
        // The comma operator sets R before Acao builds the answer. Assignment, not OR, means a new
        // report replaces the previous one.
        if (cmd == "20") return (R = 0x02, Acao());
        if (cmd == "22") return (R = 0x04, Acao());
        if (cmd == "151") return (R = 0x01, Acao());
        if (cmd == "21" || cmd == "25") {
            if (!(R & 0x07)) return Erro(10);
            R = 0;
            return Acao();
        }
        if (Comeca(cmd, "23")) {
            if (!(R & 0x04)) return Erro(10);
            PorNome[static_cast<int>(Num(cmd.substr(2, 2)))] += Num(cmd.substr(4, 15));
            Sub += Num(cmd.substr(4, 15));
            return Acao();
        }
        if (Comeca(cmd, "260")) return (R & 0x07) ? Acao() : Erro(10);
        // The hexadecimal escape stops at 14 because 'P' is not a hexadecimal digit, so the text
        // is "240", one control byte and "P".
        if (cmd == "240\x14P") return (D |= 0x02, Acao());
        if (cmd == "011") return (B |= 0x04, Acao());
        if (Comeca(cmd, "02") || cmd == "04") return (B &= ~0x04, Acao());
        if (cmd == "150") return (B &= ~0x80, Acao());
        if (cmd == "160") {
            if (A & 1) return Erro(23);
            ++Cfg.CRZ;
            // Lifts the 0x20 block and sets 0x04, after which "10" answers error 29 until SetBitA
            // clears bit 2. The daily totals restart while GrandeTotal is kept.
            A = (A & ~0x20) | 0x04;
            Bruta = Desc = Acres = Cancel = 0;
            PorAliquota.clear();
            return Acao();
        }
        if (cmd == "27+" || cmd == "27-") {
            const bool entra = cmd[2] == '+';
            // Refuses a switch to the mode already in force: 26 when entering again, 27 when
            // leaving without having entered.
            if (entra == ((A & 0x40) != 0)) return Erro(entra ? 26 : 27);
            A ^= 0x40;
            return Acao();
        }
        if (cmd == "500" || cmd == "501") return (Cfg.Arredonda = cmd[2] == '1', Acao());
        // "46051800001" defines rate 5 as 1800, and the final "001" also lists it as a service
        // rate for register 86.
        if (Comeca(cmd, "46") && cmd.size() == 11) {
            const int n = static_cast<int>(Num(cmd.substr(2, 2)));
            Cfg.Aliquotas[n] = static_cast<int>(Num(cmd.substr(4, 4)));
            if (cmd.substr(8) == "001") Cfg.Servico.push_back(n);
            return Acao();
        }
        if (Comeca(cmd, "29") && cmd.size() == 20) {
            std::string nome = cmd.substr(4);
            // For a name made only of spaces the search returns npos, and adding 1 wraps to 0, so
            // the whole text is erased.
            nome.erase(nome.find_last_not_of(' ') + 1);
            Cfg.Nomes[static_cast<int>(Num(cmd.substr(2, 2)))] = nome;
            return Acao();
        }
        if (Comeca(cmd, "17") || Comeca(cmd, "18")) return Acao();
        if (Comeca(cmd, "36") || Comeca(cmd, "37")) return Ok(Leitura);
        return Erro(2);
    }
};

TMecafSim::TMecafSim(TPtyPeer& peer) : TMecafSim(peer, TConfig{}) {}

TMecafSim::TMecafSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto st = fraco.lock();
        if (!st) return;
        for (;;) {
            const size_t ini = pendente.find(kSTX);
            // Without an STX nothing in the buffer can begin a frame, so it is dropped. A frame
            // still lacking its ETX is kept for the next call.
            if (ini == std::string::npos) {
                pendente.clear();
                return;
            }
            pendente.erase(0, ini);
            const size_t fim = pendente.find(kETX);
            if (fim == std::string::npos) return;
            const std::string frame = pendente.substr(0, fim + 1);
            pendente.erase(0, fim + 1);
            std::lock_guard<std::mutex> g(st->M);
            if (st->Mudo) continue;
            const std::string cmd = TextoDoComando(frame);
            std::string resposta;
            // Prepared bytes replace the reply completely: the command is logged but not executed,
            // so the printer's state does not move.
            if (st->TemProxima) {
                st->TemProxima = false;
                st->Comandos.push_back(cmd);
                resposta = st->Proxima;
            } else {
                // A malformed frame gets error 12 and is not logged, as it never reaches Responde.
                resposta = kSTX + (cmd.empty() ? State::Erro(12) : st->Responde(cmd)) + kETX;
            }
            EnviaResposta(p, resposta, st->Pedaco, st->Intervalo, st->Atraso);
            // Splitting applies to one reply only, while Atraso stays in force until it is set
            // again.
            st->Pedaco = 0;
        }
    });
}

TMecafSim::~TMecafSim() = default;

#define MECAF_LOCK std::lock_guard<std::mutex> g(FState->M)

std::vector<std::string> TMecafSim::Comandos() const {
    MECAF_LOCK;
    return FState->Comandos;
}
std::vector<std::string> TMecafSim::ComandosSemConsulta() const {
    MECAF_LOCK;
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos)
        if (!EhConsulta(c)) r.push_back(c);
    return r;
}
void TMecafSim::LimpaRegistro() {
    MECAF_LOCK;
    FState->Comandos.clear();
}
bool TMecafSim::CupomAberto() const {
    MECAF_LOCK;
    return (FState->A & 1) != 0;
}
int64_t TMecafSim::Subtotal() const {
    MECAF_LOCK;
    return FState->Sub;
}
int64_t TMecafSim::Pago() const {
    MECAF_LOCK;
    return FState->Pago;
}
int TMecafSim::CRZ() const {
    MECAF_LOCK;
    return FState->Cfg.CRZ;
}
// Bit is a position, not a mask: 5 stands for 0x20, which makes "10" answer error 28.
void TMecafSim::SetBitA(int Bit, bool On) {
    MECAF_LOCK;
    FState->A = On ? FState->A | (1 << Bit) : FState->A & ~(1 << Bit);
}
void TMecafSim::SetBitB(int Bit, bool On) {
    MECAF_LOCK;
    FState->B = On ? FState->B | (1 << Bit) : FState->B & ~(1 << Bit);
}
void TMecafSim::SetBitD(int Bit, bool On) {
    MECAF_LOCK;
    FState->D = On ? FState->D | (1 << Bit) : FState->D & ~(1 << Bit);
}
// Unlike the SetBit methods this takes a mask, and replaces the report state as a whole.
void TMecafSim::SetRelatorio(int Bits) {
    MECAF_LOCK;
    FState->R = Bits & 0x07;
}
// Dados is sent unchanged after "+0000", so the caller must supply the width the driver expects.
void TMecafSim::SetRegistro(int Numero, const std::string& Dados) {
    MECAF_LOCK;
    FState->Registros[Numero] = Dados;
}
// Also changes how later sales are parsed, because Novo derives the quantity width from this text.
void TMecafSim::SetVersao(const std::string& Versao) {
    MECAF_LOCK;
    FState->Cfg.Versao = Versao;
}
void TMecafSim::Recusa(const std::string& Prefixo, int Numero) {
    MECAF_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaNumero = Numero;
}
void TMecafSim::SetMudo(bool Mudo) {
    MECAF_LOCK;
    FState->Mudo = Mudo;
}
void TMecafSim::SetAtraso(int Ms) {
    MECAF_LOCK;
    FState->Atraso = Ms;
}
void TMecafSim::EmPedacos(size_t Tamanho, int IntervaloMs) {
    MECAF_LOCK;
    FState->Pedaco = Tamanho;
    FState->Intervalo = IntervaloMs;
}
// The bytes go out without added framing, so a well-formed reply must include its own STX and ETX.
void TMecafSim::ProximaResposta(const std::string& Bytes) {
    MECAF_LOCK;
    FState->Proxima = Bytes;
    FState->TemProxima = true;
}
void TMecafSim::SetPoucoPapel(bool Pouco) {
    MECAF_LOCK;
    FState->Pouco = Pouco;
}
void TMecafSim::SetLeitura(const std::string& Texto) {
    MECAF_LOCK;
    FState->Leitura = Texto;
}

}  // namespace sim
