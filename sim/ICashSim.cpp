/*
 * Plays the printer's side of the serial line: a handler installed on the peer cuts frames out of
 * the pending bytes, has State act on the command text and sends back ACK with the reply. Commands
 * move ST1, add to the totals and write the journal, while register reads build their text from
 * those same fields, so a read depends on the commands before it. One mutex guards that state; the
 * handler holds it while it drains the bytes, and the accessors called from other threads take it
 * too. Test settings such as a refusal or a wrong sum are stored in State and consumed by a later
 * frame.
 */
#include "sim/ICashSim.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "ecf_drivers/BrioECFICashProtocolo.h"
#include "sim/PtyPeer.h"
#include "sim/SimCampos.h"

namespace sim {

namespace ic = ecf::icash;

using namespace campos;

struct TICashSim::State {
    std::mutex M;
    TConfig Cfg;
    std::map<std::string, std::string> Regs;
    std::vector<std::string> Comandos, Jornal;
    char ST1 = '0';
    int Itens = 0;
    // Sums in hundredths. Subtotal and Pago belong to the current coupon, while the others keep
    // accumulating across coupons.
    int64_t Subtotal = 0, Pago = 0, GT = 0, VB = 0, Canc = 0, Desc = 0;
    int Cupons = 0, Cancelamentos = 0, COO = 200, CRZ = 0;
    // UltimoFechado is true only between closing a coupon and the next opening or cancellation,
    // and is what lets "2A" through.
    bool Gaveta = false, Verao = false, UltimoFechado = false;
    std::string Operador = "CAIXA1";
    std::string RecusaPrefixo;
    char RecusaST2 = ' ';
    int AckN = 0;
    char AckByte = ic::ACK;
    bool Corrompe = false, Mudo = false;
    std::string UltimaResposta;
    int Naks = 0;

    // Takes the whole command as the key, so a text stored under "67019" wins over the computed
    // value. Otherwise the digits after "67" choose the register: "67019" gives k = 19. A number
    // with no case or range below yields empty text.
    std::string Registro(const std::string& n) {
        auto it = Regs.find(n);
        if (it != Regs.end()) return it->second;
        const int k = static_cast<int>(Num(n.substr(2)));
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[32];
        if (k == 81) { std::strftime(buf, sizeof buf, "%d%m%Y%H%M%S", &tm); return buf; }
        if (k == 83) { std::strftime(buf, sizeof buf, "%d%m%Y", &tm); return buf; }
        switch (k) {
            case 0: return "0001";
            case 1: return Zeros(CRZ, 4);
            case 2: return Zeros(1, 6) + Zeros(COO, 6);
            case 3: return "000010";
            case 4: return Zeros(Cupons + 30, 6);
            case 5: return "000002";
            case 8: return "000001";
            case 9: return Zeros(GT, 18);
            case 10: return Zeros(VB, 18);
            case 11: return Zeros(Canc, 14);
            case 12: return Zeros(Desc, 14);
            case 13: return Zeros(0, 14);
            case 82: return std::string(Gaveta ? "1" : "0") + "1" + (Verao ? "1" : "0");
            case 85: return "0001";
            case 86: return "0003";
            case 89: return Cfg.Versao;
            case 90: return Operador;
            case 91: return "IC0000012345";
            case 94: return "12.345.678/0001-95";
            case 95: return "110.042.490.114";
            default: break;
        }
        if (k >= 19 && k <= 35) {
            const size_t i = static_cast<size_t>(k - 19);
            // Only the first rate carries the sales total VB; the other configured ones report
            // zero, and slots past the configured list answer "N".
            return i < Cfg.Aliquotas.size() ? Pad(Cfg.Aliquotas[i], 7) + Zeros(i == 0 ? VB : 0, 13) : std::string("N");
        }
        if (k >= 36 && k <= 41) return "       " + Zeros(k == 36 ? 150 : 0, 13);
        if (k >= 45 && k <= 64) {
            const size_t i = static_cast<size_t>(k - 45);
            return Zeros(0, 13) + " " + Zeros(0, 4) + Pad(i < Cfg.Comprovantes.size() ? Cfg.Comprovantes[i] : "", 15);
        }
        if (k >= 65 && k <= 74) {
            const size_t i = static_cast<size_t>(k - 65);
            if (i >= Cfg.Formas.size()) return Zeros(0, 14) + " " + std::string(16, ' ');
            // The flag is stored first but sent last: "1DINHEIRO" goes out as the description in
            // 15 columns followed by "1".
            return Zeros(0, 14) + " " + Pad(Cfg.Formas[i].substr(1), 15) + Cfg.Formas[i].substr(0, 1);
        }
        return {};
    }

    // The bare two-byte answer, where a space in the second byte means no error. ST1 is read at
    // the call, so a command must change the state before it builds its answer.
    std::string Status(char st2 = ' ') { return std::string(1, ST1) + st2; }
    std::string Resposta(const std::string& dados, char st2 = ' ') {
        return ic::MontaResposta(ST1, st2, dados);
    }

    // Carries out one command whose sum was already checked and returns the bytes that follow ACK.
    // The first matching test wins, and text that matches none gets '$'.
    std::string Responde(const std::string& c) {
        // A planned refusal comes before the command has any effect and is disarmed by its first
        // match, so sending the same command again is handled normally.
        if (!RecusaPrefixo.empty() && Comeca(c, RecusaPrefixo.c_str())) {
            RecusaPrefixo.clear();
            return Status(RecusaST2);
        }
        if (c == "10") return Status();
        if (Comeca(c, "67") && c.size() == 5) return Resposta(Registro(c));
        if (c == "2E") return Resposta(Zeros(Subtotal, 14) + Zeros(0, 14) + Zeros(Pago, 14));
        if (c == "200") {
            if (ST1 != '0' && ST1 != 'H') return Status(',');
            ST1 = '2';
            Itens = 0;
            Subtotal = Pago = 0;
            UltimoFechado = false;
            Jornal.push_back("CUPOM ABERTO");
            return Status();
        }
        if (Comeca(c, "21")) {
            if (ST1 != '2') return Status(',');
            // The fixed fields add up to 65 bytes, which guarantees that the decimals digit at 62
            // and the rate from 63 exist before they are read.
            if (c.size() < 2 + 14 + 28 + 7 + 3 + 8 + 1 + 2) return Status('#');
            const int64_t qtd = Num(c.substr(44, 7)), preco = Num(c.substr(54, 8));
            const int d = c[62] - '0';
            if (qtd < 0 || preco < 0 || (d != 2 && d != 3)) return Status('(');
            // Quantity has four decimals and d tells how many the price has, so the result is in
            // hundredths: 15000 * 250 / 10000 = 375. Integer division drops the remainder.
            const int64_t total = qtd * preco / (d == 3 ? 100000 : 10000);
            Subtotal += total;
            ++Itens;
            Jornal.push_back("ITEM " + Zeros(Itens, 3) + " " + c.substr(16, 28) + " " + c.substr(63) + " " +
                             std::to_string(total));
            return Resposta(Zeros(Itens, 3));
        }
        if (Comeca(c, "26")) {
            Jornal.push_back("DESCONTO ITEM " + c.substr(c.size() - 3) + " " + c.substr(2, 17));
            return Status();
        }
        if (Comeca(c, "25")) {
            Jornal.push_back("ITEM CANCELADO " + c.substr(2));
            return Status();
        }
        if (Comeca(c, "27")) {
            const int64_t v = Num(c.substr(7, 12));
            // The third character selects the sign, '2' being a discount: with Subtotal 1000 and v
            // 100 the coupon falls to 900 and Desc grows by 100.
            Subtotal += c[2] == '2' ? -v : v;
            if (c[2] == '2') Desc += v;
            ST1 = '3';
            Jornal.push_back(std::string(c[2] == '2' ? "DESCONTO " : "ACRESCIMO ") + std::to_string(v));
            return Status();
        }
        if (Comeca(c, "22") || Comeca(c, "32")) {
            const int64_t v = Num(c.substr(4, 13));
            Pago += v;
            Jornal.push_back("PAGAMENTO " + c.substr(2, 2) + " " + std::to_string(v));
            // With a Subtotal of 1000, paying 600 leads to '4' and another 400 to '5', the only
            // state in which "17" closes the coupon. A "32" payment goes to '9' whatever the
            // amount.
            if (c[0] == '2') ST1 = Pago >= Subtotal ? '5' : '4';
            else ST1 = '9';
            return Status();
        }
        if (Comeca(c, "23") || Comeca(c, "33")) {
            Jornal.push_back("MENSAGEM " + c.substr(3, 48));
            return Status();
        }
        if (c == "17") {
            if (ST1 != '5') return Status(',');
            // The coupon reaches GT and VB only here. Subtotal is left standing, because a later
            // "2A" still needs the closed value; "200" resets it.
            GT += Subtotal;
            VB += Subtotal;
            ++Cupons;
            ++COO;
            ST1 = '0';
            UltimoFechado = true;
            Jornal.push_back("CUPOM FECHADO " + std::to_string(Subtotal));
            return Status();
        }
        if (c == "29" || c == "2A") {
            if (c == "2A" && !UltimoFechado) return Status('*');
            ++Cancelamentos;
            Canc += Subtotal;
            ST1 = '0';
            UltimoFechado = false;
            Jornal.push_back("CUPOM CANCELADO");
            return Status();
        }
        if (Comeca(c, "2C")) {
            Jornal.push_back("CONSUMIDOR " + c.substr(111));
            return Status();
        }
        // The non-fiscal sequence walks ST1 through '6', '7', '8' and '9' (the last set by "32"
        // above) and returns to '0' on "18", which also advances COO. Cancelling with "38" or "39"
        // leaves COO alone.
        if (c == "30") { ST1 = '6'; Jornal.push_back("NAO FISCAL ABERTO"); return Status(); }
        if (Comeca(c, "31")) { ST1 = '7'; Jornal.push_back("NAO FISCAL " + c.substr(14) + " " + c.substr(2, 12)); return Status(); }
        if (Comeca(c, "37")) { ST1 = '8'; return Status(); }
        if (c == "18") { ST1 = '0'; ++COO; Jornal.push_back("NAO FISCAL FECHADO"); return Status(); }
        if (c == "38" || c == "39") { ST1 = '0'; Jornal.push_back("NAO FISCAL CANCELADO"); return Status(); }
        if (Comeca(c, "41")) { Jornal.push_back("SANGRIA " + c.substr(2, 4) + " " + c.substr(6, 13)); return Status(); }
        if (c == "5601") { ST1 = 'B'; Jornal.push_back("RELATORIO GERENCIAL"); return Status(); }
        if (Comeca(c, "570") || Comeca(c, "420")) { Jornal.push_back("LINHA " + c.substr(3)); return Status(); }
        if (Comeca(c, "47")) { ST1 = 'F'; Jornal.push_back("VINCULADO " + c.substr(19)); return Status(); }
        if (c == "58" || c == "43") { ST1 = '0'; Jornal.push_back("RELATORIO FECHADO"); return Status(); }
        if (Comeca(c, "44")) return Status();
        if (c == "45") { Gaveta = true; return Status(); }
        if (Comeca(c, "70")) { Operador = c.substr(2); return Status(); }
        if (c == "71") { Verao = !Verao; return Status(); }
        if (c == "510") { Jornal.push_back("LEITURA X"); return Status(); }
        if (Comeca(c, "72")) { ++CRZ; ST1 = '0'; Jornal.push_back("REDUCAO Z " + c.substr(2)); return Status(); }
        if (Comeca(c, "54") || Comeca(c, "55")) { Jornal.push_back("MEMORIA FISCAL " + c.substr(2)); return Status(); }
        // The literal holds a zero byte, so its length of 17 is given explicitly; without it the
        // string would end after "LINHA".
        if (c == "650" || c == "660")
            return ic::MontaLeitura(ST1, ' ', std::string(c == "650" ? "LEITURA X" : "MEMORIA FISCAL") +
                                                  std::string("\r\nLINHA\0DOIS\r\nFIM", 17));
        if (Comeca(c, "0A")) {
            const size_t pos = static_cast<size_t>(Num(c.substr(2, 2)));
            if (pos < 1 || pos > 10) return Status('-');
            // Positions 1 to 10 match registers 67065 to 67074. Skipped slots are filled with "0",
            // not left empty, because Registro takes substr(1) of each entry and that would throw
            // on an empty string.
            Cfg.Formas.resize(std::max(Cfg.Formas.size(), pos), "0");
            Cfg.Formas[pos - 1] = c.substr(19, 1) + c.substr(4, 15);
            return Status();
        }
        if (Comeca(c, "09")) {
            const size_t pos = static_cast<size_t>(Num(c.substr(2, 2)));
            // Twenty positions, matching registers 67045 to 67064.
            if (pos < 1 || pos > 20) return Status('-');
            Cfg.Comprovantes.resize(std::max(Cfg.Comprovantes.size(), pos));
            Cfg.Comprovantes[pos - 1] = c.substr(5, 15);
            return Status();
        }
        return Status('$');
    }
};

TICashSim::TICashSim(TPtyPeer& peer) : TICashSim(peer, TConfig{}) {}

TICashSim::TICashSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    FState->ST1 = FState->Cfg.ST1;
    // The handler keeps only a weak pointer, so the peer does not prolong the life of State and
    // the handler does nothing once the simulator is gone.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto s = fraco.lock();
        if (!s) return;
        std::lock_guard<std::mutex> lk(s->M);
        while (!pendente.empty()) {
            if (pendente[0] == ic::ACK) {
                pendente.erase(0, 1);
                continue;
            }
            if (pendente[0] == ic::NAK) {
                ++s->Naks;
                pendente.erase(0, 1);
                // Sends the stored reply again without a new ACK and without running the command
                // twice. Before the first reply there is nothing to repeat.
                if (!s->UltimaResposta.empty()) p.Send(s->UltimaResposta, 5);
                continue;
            }
            if (pendente[0] != ic::STX) {
                pendente.erase(0, 1);
                continue;
            }
            const size_t etx = pendente.find(ic::ETX);
            // A frame ends two bytes after ETX, the sum. For "10", ETX is at index 3 and the frame
            // is 6 bytes long. A shorter remainder is left in pendente until more bytes arrive.
            if (etx == std::string::npos || pendente.size() < etx + 3) return;
            const std::string frame = pendente.substr(0, etx + 3);
            pendente.erase(0, etx + 3);
            const std::string cmd = frame.substr(1, etx - 1);
            // The frame has already been removed, so a mute printer loses it: it is neither
            // recorded nor answered later.
            if (s->Mudo) continue;
            // These frames are swallowed before the sum check, so their commands are neither
            // recorded nor executed, even if AckByte is ACK.
            if (s->AckN > 0) {
                --s->AckN;
                if (s->AckByte != 0) p.Send(std::string(1, s->AckByte));
                continue;
            }
            // Framing the text again and comparing the whole frame checks the sum without a
            // separate decoder.
            if (ic::EmpacotaComando(cmd) != frame) {
                p.Send(std::string(1, ic::NAK));
                continue;
            }
            s->Comandos.push_back(cmd);
            std::string r = s->Responde(cmd);
            // Stored before the damage below, so a NAK from the driver brings the intact reply.
            s->UltimaResposta = r;
            // Short status answers do not use up the request; it waits for a reply longer than 8
            // bytes. The XOR flips four bits, so the last byte surely differs.
            if (s->Corrompe && r.size() > 8) {
                s->Corrompe = false;
                r.back() = static_cast<char>(r.back() ^ 0x55);
            }
            p.Send(std::string(1, ic::ACK) + r, 5);
        }
    });
}

TICashSim::~TICashSim() = default;

// Declares a named guard in the accessor's own scope, so the lock lasts until the returned copy
// has been made.
#define IC_LOCK std::lock_guard<std::mutex> lk(FState->M)

std::vector<std::string> TICashSim::Comandos() const { IC_LOCK; return FState->Comandos; }
std::vector<std::string> TICashSim::ComandosSemConsulta() const {
    IC_LOCK;
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos)
        if (c != "10" && !(c.size() == 5 && Comeca(c, "67"))) r.push_back(c);
    return r;
}
std::vector<std::string> TICashSim::Jornal() const { IC_LOCK; return FState->Jornal; }
// Forgets the command log only; the journal, counters and document state remain.
void TICashSim::LimpaRegistro() { IC_LOCK; FState->Comandos.clear(); }
int TICashSim::NaksRecebidos() const { IC_LOCK; return FState->Naks; }
char TICashSim::ST1() const { IC_LOCK; return FState->ST1; }
void TICashSim::SetST1(char st1) { IC_LOCK; FState->ST1 = st1; }
int TICashSim::Cupons() const { IC_LOCK; return FState->Cupons; }
int TICashSim::Cancelamentos() const { IC_LOCK; return FState->Cancelamentos; }
// Numero is the full command text, such as "67019", since Registro looks it up in that form.
void TICashSim::SetRegistro(const std::string& Numero, const std::string& Texto) { IC_LOCK; FState->Regs[Numero] = Texto; }
// Holds one refusal at a time: a second call replaces the first, and an empty prefix disarms it.
void TICashSim::Recusa(const std::string& Prefixo, char ST2) {
    IC_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaST2 = ST2;
}
void TICashSim::SetAck(int n, char byte) {
    IC_LOCK;
    FState->AckN = n;
    FState->AckByte = byte;
}
void TICashSim::CorrompeProxima() { IC_LOCK; FState->Corrompe = true; }
void TICashSim::SetMudo(bool mudo) { IC_LOCK; FState->Mudo = mudo; }

}  // namespace sim
