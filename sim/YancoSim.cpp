/*
 * Plays a fiscal printer that speaks framed commands with sequence and checksum over a
 * pseudo-terminal peer. The handler set by the constructor extracts a frame, checks it, sends DC4
 * and then a framed reply whose data comes from State::Responde. Responde is the printer itself:
 * it tests the day and document states, updates the coupon and day totals, and returns data or a
 * two-digit code. The public methods reach the same State under one mutex, to inspect it or to
 * plant faults, several of which last for one frame only. Amounts arrive in thousandths and are
 * kept in hundredths.
 */
#include "sim/YancoSim.h"

#include <cmath>
#include <mutex>

#include "ecf_drivers/BrioECFYancoProtocolo.h"
#include "sim/EnvioEmPedacos.h"
#include "sim/PtyPeer.h"
#include "sim/SimCampos.h"

namespace sim {

namespace {
bool Comeca(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
std::string N(int64_t v, int n) { return ecf::yanco::Numero(v, n); }

// The printer's own framing, from its layout: STX, a four-digit sequence, the text, ETX, then the
// sum of the bytes from STX to ETX modulo 65536, high byte first.
constexpr char kSTX = 0x02, kETX = 0x03, kDC4 = 0x14, kNAK = 0x15;

uint16_t SomaDosBytes(const std::string& b) {
    unsigned s = 0;
    // Taken as unsigned char so that bytes above 0x7F add their full value. STX "000125" ETX sums
    // to 301, sent as 0x01 0x2D.
    for (unsigned char c : b) s = (s + c) & 0xFFFFu;
    return static_cast<uint16_t>(s);
}

bool SomaConfere(const std::string& frame) {
    // With two checksum bytes at the end, a shorter frame would have nothing left to sum.
    if (frame.size() < 3) return false;
    const uint16_t s = SomaDosBytes(frame.substr(0, frame.size() - 2));
    return static_cast<unsigned char>(frame[frame.size() - 2]) == (s >> 8) &&
           static_cast<unsigned char>(frame[frame.size() - 1]) == (s & 0xFF);
}

// The command text of a frame: what lies between the sequence and ETX; empty when the frame
// is not one.
std::string TextoDoFrame(const std::string& frame) {
    // Eight bytes are the frame around an empty text: STX, four digits, ETX and two sum bytes. A
    // ten-byte frame therefore leaves two characters, such as "25".
    if (frame.size() < 8 || frame[0] != kSTX || frame[frame.size() - 3] != kETX) return {};
    for (size_t i = 1; i <= 4; ++i)
        if (frame[i] < '0' || frame[i] > '9') return {};
    return frame.substr(5, frame.size() - 8);
}

std::string Enquadra(int seq, const std::string& texto) {
    std::string r = std::string(1, kSTX) + sim::campos::Zeros(seq, 4) + texto + kETX;
    // The sum is taken before its own bytes are appended, as SomaConfere expects.
    const uint16_t s = SomaDosBytes(r);
    r += static_cast<char>(s >> 8);
    r += static_cast<char>(s & 0xFF);
    return r;
}
int64_t Campo(const std::string& s, size_t pos, size_t n) {
    // A field that runs past the end or holds a non-digit reads as 0, so callers cannot tell it
    // from a real zero.
    if (pos + n > s.size()) return 0;
    int64_t v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}
// Thousandths to hundredths, halves away from zero.
int64_t Cent(int64_t milesimos) { return (milesimos + 5) / 10; }
}  // namespace

struct TYancoSim::State {
    std::mutex M;
    TConfig Cfg;
    std::vector<std::string> Comandos;
    std::map<int, std::string> Registros;  // overrides
    // '1' is idle, '2' an open document, '3' an open report and '4' a coupon in payment, where
    // items are no longer accepted.
    char Doc = '1';
    // Marks a document opened by "132". It shares Doc '2' with a coupon, and this flag is what
    // keeps items and payments out of it.
    bool Vinculado = false;
    bool Gaveta = false;
    bool Pouco = false;
    // Sub is what the open coupon costs after discounts and surcharges, and Pago what has been
    // paid towards it. UltimoCupom keeps the last closed total so that "1E" can take it back.
    bool Verao = false;
    // The coupon and the day, in hundredths.
    int64_t Sub = 0, Pago = 0, UltimoItem = 0, UltimoCupom = 0;
    std::map<int, std::pair<int64_t, std::string>> Itens;  // number -> total, tax code
    std::map<std::string, int64_t> PorAliquota;
    int64_t Bruta = 0, DescItem = 0, DescSub = 0, AcresItem = 0, AcresSub = 0, Cancel = 0;
    // Faults.
    std::string RecusaPrefixo, RecusaCodigo;
    bool Mudo = false, Nak = false, Lixo = false, SeqErrada = false;
    int Ocupado = 0;
    size_t Pedaco = 0;
    int Intervalo = 0;
    std::string Proxima;
    bool TemProxima = false;
    std::string Leitura;

    std::string Status() const {
        // Fifty characters at fixed positions. The drawer digit is inverted: '0' means open.
        // DataMovimento needs six characters or more for the length to hold.
        std::string s(50, '0');
        s[2] = Cfg.Dia;
        s[6] = Gaveta ? '0' : '1';
        s[8] = Pouco ? '1' : '0';
        s[10] = Doc;
        s.replace(44, 6, Cfg.DataMovimento.substr(0, 6));
        return s;
    }
    std::string Tabela() const {
        // Each field overwrites as many blanks as it is long, so the later offsets stay true.
        // Rates fill 0 to 64, names start at 97 and the two counters stand at 749 and 754.
        std::string t(760, ' ');
        for (int i = 1; i <= 13; ++i) {
            const auto it = Cfg.Aliquotas.find(i);
            t.replace(static_cast<size_t>(5 * i - 5), 5, "T" + N(it == Cfg.Aliquotas.end() ? 0 : it->second, 4));
        }
        for (int i = 1; i <= 30; ++i) {
            const auto it = Cfg.Formas.find(i);
            std::string nome = it == Cfg.Formas.end() ? std::string() : it->second;
            // Cut or padded to exactly 15; any other length would shift the fields behind it.
            nome.resize(15, ' ');
            t.replace(static_cast<size_t>(97 + 15 * (i - 1)), 15, nome);
        }
        t.replace(749, 4, N(Cfg.CRO, 4));
        t.replace(754, 4, N(Cfg.CRZ, 4));
        return t;
    }
    // The register is 53 plus the code: "01" gives 54, "13" gives 66, and "14" to "16" go on to
    // 69. A non-numeric code reads as 0 and gives 53.
    int RegistroAliquota(const std::string& cod) const {
        if (cod == "14") return 67;
        if (cod == "15") return 68;
        if (cod == "16") return 69;
        return 53 + static_cast<int>(Campo(cod, 0, 2));
    }
    std::string Registro(int n) const {
        // A text planted by SetRegistro wins over the computed value, even when it is empty.
        const auto o = Registros.find(n);
        if (o != Registros.end()) return o->second;
        auto v = [](int64_t x) { return N(x, 18); };
        switch (n) {
        case 1: return v(Cfg.GrandeTotal);
        case 3: return v(Bruta);
        case 4: return v(AcresItem);
        case 5: return v(AcresSub);
        case 6: return v(DescItem);
        case 7: return v(DescSub);
        case 8: return "CAN" + v(Cancel);
        case 70: return Cfg.Hora + (Verao ? "V" : "N");
        case 71: return Cfg.Data;
        case 72: return v(Sub);
        case 73: return Cfg.CNPJ;
        case 74: return Cfg.IE;
        case 76: return Cfg.NumECF;
        case 77: return N(Cfg.COO, 6);
        default: break;
        }
        // Tax totals have no fixed case, since only codes already sold are in the map; any other
        // number answers zero.
        for (const auto& [cod, total] : PorAliquota)
            if (RegistroAliquota(cod) == n) return v(total);
        return v(0);
    }
    // Trusts the total in the command and does not multiply price by quantity. "000000012500" in
    // the total field adds 1250 hundredths.
    void Vende(const std::string& c) {
        // code 13, description 30, price 9, quantity 7, total 12, tax code 2, "0"
        const int64_t total = Cent(Campo(c, 2 + 13 + 30 + 9 + 7, 12));
        const std::string cod = c.substr(2 + 13 + 30 + 9 + 7 + 12, 2);
        // Cancelled items stay in the map, so size() + 1 never reuses a number within the coupon.
        Itens[static_cast<int>(Itens.size()) + 1] = {total, cod};
        UltimoItem = total;
        Sub += total;
        Bruta += total;
        PorAliquota[cod] += total;
    }
    void DescontoItem(const std::string& c) {
        // The last character picks the kind: '1' and '0' are discounts, by rate and by amount; '3'
        // is a surcharge by rate, and the rest are surcharges by amount.
        const char tipo = c.back();
        int64_t valor = 0;
        if (tipo == '1' || tipo == '3')
            valor = static_cast<int64_t>(std::llround(static_cast<double>(UltimoItem * Campo(c, 14, 4)) / 10000.0));
        else
            valor = Cent(Campo(c, 2, 12));
        if (tipo == '1' || tipo == '0') {
            DescItem += valor;
            Sub -= valor;
        } else {
            AcresItem += valor;
            Sub += valor;
        }
    }

    // The data of the reply to one command text; empty never happens ("00" at least).
    std::string Responde(const std::string& cmd) {
        Comandos.push_back(cmd);
        // Comes before the queries and before any state change, so a refused command is logged but
        // has no effect. The prefix is cleared after one use; an empty one refuses nothing.
        if (!RecusaPrefixo.empty() && Comeca(cmd, RecusaPrefixo.c_str())) {
            RecusaPrefixo.clear();
            return RecusaCodigo;
        }
        if (cmd == "25") return Status();
        if (cmd == "2D0") return "IDENT  " + (Cfg.NumSerie + std::string(10, ' ')).substr(0, 10) + Cfg.Versao;
        if (cmd == "2E") return Tabela();
        if (Comeca(cmd, "34") && cmd.size() == 5) return Registro(static_cast<int>(Campo(cmd, 2, 3)));
        if (Comeca(cmd, "1F")) return cmd.substr(2);
        if (cmd == "130") {
            // The day is checked before the document, so a closed day answers "50" even while a
            // document is open.
            if (Cfg.Dia == '4') return "50";
            if (Cfg.Dia == '3') return "44";
            if (Doc != '1') return "43";
            Doc = '2';
            ++Cfg.COO;
            // A new coupon starts from zero, and clearing the items restarts their numbering at 1.
            Sub = Pago = UltimoItem = 0;
            Itens.clear();
            return "00";
        }
        // The length is exactly 76, which guarantees that the offsets used by Vende lie inside the
        // text.
        if (Comeca(cmd, "14") && cmd.size() == 2 + 13 + 30 + 9 + 7 + 12 + 3) {
            if (Doc == '4') return "31";
            if (Doc != '2' || Vinculado) return "41";
            Vende(cmd);
            return "00";
        }
        if (Comeca(cmd, "18")) {
            if (Doc != '2' || Itens.empty()) return "41";
            DescontoItem(cmd);
            return "00";
        }
        if (Comeca(cmd, "35")) {
            const auto it = Itens.find(static_cast<int>(Campo(cmd, 2, 3)));
            // A total of -1 marks an item already cancelled, so a second cancellation is refused
            // instead of being subtracted twice.
            if (Doc != '2' || it == Itens.end() || it->second.first < 0) return "70";
            Sub -= it->second.first;
            Cancel += it->second.first;
            PorAliquota[it->second.second] -= it->second.first;
            it->second.first = -1;
            return "00";
        }
        if (Comeca(cmd, "1B")) {
            if (Doc == '4') return "31";
            if (Doc != '2') return "41";
            const int64_t v = Cent(Campo(cmd, 2, 13));
            if (cmd.back() == '0') {
                DescSub += v;
                Sub -= v;
            } else {
                AcresSub += v;
                Sub += v;
            }
            // Moving to '4' closes the item phase: later items and a second adjustment get "31",
            // and only payment, closing or cancelling remain.
            Doc = '4';
            return "00";
        }
        if (Comeca(cmd, "15")) {
            if (Doc != '2' && Doc != '4') return "41";
            if (Vinculado) return "41";
            // Payments add up, so a coupon may be settled in several parts. Paying more than the
            // subtotal is accepted.
            Pago += Cent(Campo(cmd, 4, 13));
            Doc = '4';
            return "00";
        }
        if (Comeca(cmd, "1600")) {
            // A document from "132" has nothing to pay, so it closes without the payment test and
            // leaves the totals alone.
            if (Vinculado) {
                Vinculado = false;
                Doc = '1';
                return "00";
            }
            // For an item of 1250 less 125 the subtotal is 1125, and a payment of "0000000011250"
            // is just enough to close.
            if (Doc != '4' || Pago < Sub) return "32";
            Cfg.GrandeTotal += Sub;
            UltimoCupom = Sub;
            Doc = '1';
            Sub = Pago = 0;
            return "00";
        }
        if (cmd == "1D") {
            if (Doc != '2' && Doc != '4') return "41";
            // The grand total needs no correction here, because it grows only when a coupon
            // closes.
            Cancel += Sub;
            Doc = '1';
            Sub = Pago = 0;
            return "00";
        }
        if (cmd == "1E") {
            if (Doc != '1') return "54";
            Cancel += UltimoCupom;
            Cfg.GrandeTotal -= UltimoCupom;
            // Zeroed so that repeating the command takes nothing more from the grand total.
            UltimoCupom = 0;
            return "00";
        }
        if (cmd == "26") {
            Gaveta = true;
            return "00";
        }
        if (Comeca(cmd, "241")) {
            if (Cfg.Dia != '3') return "47";
            Cfg.Dia = '2';
            return "00";
        }
        if (cmd == "121") return Cfg.Dia == '2' ? "00" : "44";
        if (Comeca(cmd, "221")) {
            if (Doc != '1') return "43";
            ++Cfg.CRZ;
            Cfg.Dia = '4';
            // Only the day's figures are cleared; the grand total and COO carry on. Day '4' then
            // refuses new coupons, and no command leaves it, only SetDia.
            Bruta = DescItem = DescSub = AcresItem = AcresSub = Cancel = 0;
            PorAliquota.clear();
            return "00";
        }
        if (cmd == "080" || cmd == "081") {
            Verao = cmd == "081";
            return "00";
        }
        if (Comeca(cmd, "240") || cmd == "120") {
            if (Doc != '1') return "43";
            // Text lines ("2A0") and the closing "2C" are accepted only in this state.
            Doc = '3';
            return "00";
        }
        if (Comeca(cmd, "2A0")) return Doc == '3' ? "00" : "42";
        if (cmd == "132") {
            if (Doc != '1') return "43";
            Doc = '2';
            Vinculado = true;
            return "00";
        }
        if (Comeca(cmd, "2B0")) return Vinculado ? "00" : "42";
        if (cmd == "2C") {
            if (Doc != '3') return "42";
            Doc = '1';
            return "00";
        }
        if (Comeca(cmd, "11")) return "00";
        if (Comeca(cmd, "28")) return "00";
        if (cmd == "2F") return Leitura;
        return "40";
    }
};

TYancoSim::TYancoSim(TPtyPeer& peer) : TYancoSim(peer, TConfig{}) {}

TYancoSim::TYancoSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    // A weak reference, so a handler still held by the peer does not keep the state alive.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto st = fraco.lock();
        if (!st) return;
        for (;;) {
            const size_t ini = pendente.find(kSTX);
            if (ini == std::string::npos) {
                pendente.clear();
                return;
            }
            pendente.erase(0, ini);
            // The search starts behind STX and the four sequence digits. The two sum bytes may
            // hold any value, ETX included, so they are counted and not searched for; until they
            // arrive the frame stays pending.
            const size_t etx = pendente.find(kETX, 5);
            if (etx == std::string::npos || pendente.size() < etx + 3) return;
            const std::string frame = pendente.substr(0, etx + 3);
            // Removed before any test, so each continue below moves on to the next frame instead
            // of meeting this one again.
            pendente.erase(0, etx + 3);
            std::lock_guard<std::mutex> g(st->M);
            // Unlike a refused command, a frame swallowed here is not logged.
            if (st->Mudo) continue;
            const bool somaOk = SomaConfere(frame);
            const std::string cmd = TextoDoFrame(frame);
            // Nothing is logged or carried out on a NAK, so a repeated frame counts as the first.
            // A frame that fails by itself also uses up a planted NAK.
            if (st->Nak || !somaOk || cmd.empty()) {
                st->Nak = false;
                p.Send(std::string(1, kNAK));
                continue;
            }
            // "?" takes the place of DC4, and the command is neither logged nor run.
            if (st->Lixo) {
                st->Lixo = false;
                p.Send("?");
                continue;
            }
            p.Send(std::string(1, kDC4), st->Ocupado);
            std::string resposta;
            if (st->TemProxima) {
                st->TemProxima = false;
                // Responde is bypassed, so the command is logged here. The planted bytes go out as
                // they are, without framing, and no state changes.
                st->Comandos.push_back(cmd);
                resposta = st->Proxima;
            } else {
                // TextoDoFrame has already checked these four digits, so the conversion cannot
                // throw.
                int seq = std::stoi(frame.substr(1, 4));
                if (st->SeqErrada) {
                    st->SeqErrada = false;
                    // 7 turns into 8, while 9999 turns into 1 to stay within four digits.
                    seq = seq >= 9999 ? 1 : seq + 1;
                }
                // The reply repeats the first two characters of the command before the data: an
                // accepted "130" answers "1300".
                resposta = Enquadra(seq, cmd.substr(0, 2) + st->Responde(cmd));
            }
            EnviaResposta(p, resposta, st->Pedaco, st->Intervalo);
            // Splitting lasts for one reply only; EmPedacos must be called again for the next.
            st->Pedaco = 0;
        }
    });
}

TYancoSim::~TYancoSim() = default;

#define YANCO_LOCK std::lock_guard<std::mutex> g(FState->M)

std::vector<std::string> TYancoSim::Comandos() const {
    YANCO_LOCK;
    return FState->Comandos;
}
std::vector<std::string> TYancoSim::ComandosSemConsulta() const {
    YANCO_LOCK;
    // Drops the status, identification, table and register reads, which leaves the commands that
    // act on the printer.
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos)
        if (c != "25" && c != "2D0" && c != "2E" && !(Comeca(c, "34") && c.size() == 5)) r.push_back(c);
    return r;
}
void TYancoSim::LimpaRegistro() {
    YANCO_LOCK;
    FState->Comandos.clear();
}
char TYancoSim::Dia() const {
    YANCO_LOCK;
    return FState->Cfg.Dia;
}
void TYancoSim::SetDia(char Dia) {
    YANCO_LOCK;
    FState->Cfg.Dia = Dia;
}
char TYancoSim::Documento() const {
    YANCO_LOCK;
    return FState->Doc;
}
// Changes the state digit only; the items, the totals and the "132" mark stay as they were.
void TYancoSim::SetDocumento(char Doc) {
    YANCO_LOCK;
    FState->Doc = Doc;
}
void TYancoSim::SetGavetaAberta(bool Aberta) {
    YANCO_LOCK;
    FState->Gaveta = Aberta;
}
void TYancoSim::SetPoucoPapel(bool Pouco) {
    YANCO_LOCK;
    FState->Pouco = Pouco;
}
void TYancoSim::SetHorarioVerao(bool Verao) {
    YANCO_LOCK;
    FState->Verao = Verao;
}
// An override stays for the life of the simulator; setting the same number again replaces it.
void TYancoSim::SetRegistro(int Numero, const std::string& Dados) {
    YANCO_LOCK;
    FState->Registros[Numero] = Dados;
}
// In hundredths, and zero again once the coupon is closed or cancelled.
int64_t TYancoSim::Subtotal() const {
    YANCO_LOCK;
    return FState->Sub;
}
int64_t TYancoSim::TotalPago() const {
    YANCO_LOCK;
    return FState->Pago;
}
int TYancoSim::COO() const {
    YANCO_LOCK;
    return FState->Cfg.COO;
}
int TYancoSim::CRZ() const {
    YANCO_LOCK;
    return FState->Cfg.CRZ;
}
void TYancoSim::Recusa(const std::string& Prefixo, const std::string& Codigo) {
    YANCO_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaCodigo = Codigo;
}
void TYancoSim::SetMudo(bool Mudo) {
    YANCO_LOCK;
    FState->Mudo = Mudo;
}
void TYancoSim::NakProximo() {
    YANCO_LOCK;
    FState->Nak = true;
}
void TYancoSim::LixoProximo() {
    YANCO_LOCK;
    FState->Lixo = true;
}
void TYancoSim::SetOcupado(int Ms) {
    YANCO_LOCK;
    FState->Ocupado = Ms;
}
void TYancoSim::SequenciaErradaProxima() {
    YANCO_LOCK;
    FState->SeqErrada = true;
}
void TYancoSim::EmPedacos(size_t Tamanho, int IntervaloMs) {
    YANCO_LOCK;
    FState->Pedaco = Tamanho;
    FState->Intervalo = IntervaloMs;
}
// The text must be a complete frame if the till is to accept it, since the handler adds nothing to
// it.
void TYancoSim::ProximaResposta(const std::string& Bytes) {
    YANCO_LOCK;
    FState->Proxima = Bytes;
    FState->TemProxima = true;
}
void TYancoSim::SetLeitura(const std::string& Texto) {
    YANCO_LOCK;
    FState->Leitura = Texto;
}

}  // namespace sim
