/*
 * Plays the printer's end of a serial dialogue over a pseudo-terminal. The handler set in the
 * constructor splits incoming bytes into SYN, ENQ and packets. Pacote checks and parses a packet,
 * journals it and lets Executa change the document state, then stores a reply that goes out on a
 * later ENQ, so a command and its result travel in separate exchanges. The test hooks arm counters
 * and flags in the same State that the handler uses up. One mutex in State guards the handler and
 * the public methods alike.
 */
#include "sim/NCRSim.h"

#include <cstdlib>
#include <mutex>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

constexpr char SOH = '\x01', ENQ = '\x05', ACK = '\x06', DC1 = '\x11', NAK = '\x15', SYN = '\x16', CAN = '\x18';

// Sums the bytes from de up to, but not including, ate, modulo 256. For sequence 5, command 22 and
// length 0 the check byte is 0x1B.
uint8_t Soma(const std::string& s, size_t de, size_t ate) {
    unsigned v = 0;
    for (size_t i = de; i < ate; ++i) v += static_cast<uint8_t>(s[i]);
    return static_cast<uint8_t>(v & 0xFF);
}

// Fixed-width number field. Negative values become zero, and a number too long keeps its last n
// digits: 1234 in two places gives "34".
std::string Zeros(int64_t v, size_t n) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    return s.size() >= n ? s.substr(s.size() - n) : std::string(n - s.size(), '0') + s;
}

// Fixed-width text field: longer text is cut to n characters, shorter text is filled with blanks
// on the right.
std::string Pad(const std::string& s, size_t n) {
    std::string r = s.substr(0, n);
    r.resize(n, ' ');
    return r;
}

// Characters other than digits and the comma are skipped, so a minus sign is lost and "1.234,5"
// gives 123450. Digits past the second decimal are cut, not rounded: "1,999" gives 199.
int64_t Centavos(const std::string& s) {
    // "12,5" -> 1250
    int64_t inteiro = 0, frac = 0;
    int casas = 0;
    bool virgula = false;
    for (char c : s) {
        if (c == ',') {
            virgula = true;
        } else if (c >= '0' && c <= '9') {
            if (!virgula)
                inteiro = inteiro * 10 + (c - '0');
            else if (casas < 2)
                frac = frac * 10 + (c - '0'), ++casas;
        }
    }
    while (casas < 2) frac *= 10, ++casas;
    // The loop above fills missing decimals, so "12,5" has frac 50 here and "150" has frac 0,
    // giving 15000.
    return inteiro * 100 + frac;
}

struct TPagamento {
    std::string Codigo;
    int64_t Valor = 0;
    std::string Status = "1";
};

}  // namespace

// The bar precedes each parameter, so a trailing bar in the text means that the last parameter was
// empty.
std::string TNCRSim::TComando::Texto() const {
    std::string r = std::to_string(Cmd);
    for (const auto& p : Params) r += "|" + p;
    return r;
}

struct TNCRSim::State {
    std::mutex M;
    TConfig Cfg;
    std::vector<TComando> Comandos;
    // "15" means no open document. Command 21 sets "04" or "07", 28 sets "14", 210 sets "09" and
    // 211 sets "13"; commands 22, 37 and 20 return it to "15".
    std::string Doc = "15";
    std::string Fase = "00";
    std::vector<int64_t> Itens;
    // Signed sum of discounts and surcharges in hundredths, kept apart from the items so that
    // cancelling an item leaves it alone.
    int64_t Ajuste = 0;
    std::vector<TPagamento> Pagamentos;
    int Cupons = 0;
    int Cancelamentos = 0;
    bool Gaveta = false;
    // Set when command 22 closes a document and cleared by a cancellation, so a closed document
    // can be cancelled just once.
    bool UltimoCancelavel = false;
    uint8_t Seq = 0;
    std::string Resposta;
    std::string Proxima;
    // Separate from Proxima so that an empty text can also be armed, which makes one ENQ go
    // unanswered.
    bool TemProxima = false;
    // -1 means no refusal is armed; a command number comes from one byte and so can't match it.
    int RecusaCmd = -1;
    uint8_t RecusaClasse = 0, RecusaCodigo = 0;
    int AckVezes = 0;
    char AckByte = ACK;
    int Dc1Enq = 0;
    bool Mudo = false;
    int SynVezes = 0;
    std::string SynBytes;
    int Contador[6] = {0, 3, 123, 7, 0, 40};  // by the parameter of command 220: CRO 1, COO 2, CRZ 3, CCF 5

    int64_t Subtotal() const {
        int64_t s = Ajuste;
        for (auto v : Itens) s += v;
        return s;
    }
    int64_t Pago() const {
        int64_t s = 0;
        for (const auto& p : Pagamentos) s += p.Valor;
        return s;
    }

    // The reply carries its length in two bytes, low byte first, unlike the incoming packet with
    // its single one: 300 data bytes give 0x2C 0x01. The check byte covers what follows SOH.
    static std::string Normal(uint8_t seq, uint8_t cmd, const std::string& dados) {
        std::string r;
        r += SOH;
        r += static_cast<char>(seq);
        r += static_cast<char>(cmd);
        r += static_cast<char>(dados.size() & 0xFF);
        r += static_cast<char>((dados.size() >> 8) & 0xFF);
        r += dados;
        r += static_cast<char>(Soma(r, 1, r.size()));
        return r;
    }
    // A refusal is a fixed five bytes with neither length nor check byte.
    static std::string Erro(uint8_t seq, uint8_t cmd, uint8_t classe, uint8_t codigo) {
        std::string r;
        r += CAN;
        r += static_cast<char>(seq);
        r += static_cast<char>(cmd);
        r += static_cast<char>(classe);
        r += static_cast<char>(codigo);
        return r;
    }

    // A missing parameter reads as empty text, so Executa can index freely; Centavos and atoi then
    // turn it into 0.
    std::string P(const TComando& c, size_t i) const { return i < c.Params.size() ? c.Params[i] : std::string(); }

    // The data of the reply, or a refusal as class*256+code (>0).
    int Executa(const TComando& c, std::string& d) {
        // Refusals below are packed as class*256+code: 12*256+15 is 3087, which Pacote splits back
        // into 12 and 15. Zero means accepted, with the reply data in d.
        const bool livre = Doc == "15";
        switch (c.Cmd) {
            case 63: d = Pad(Cfg.Intervencao, 1); return 0;
            case 187:
                d = "001" + std::string("0") + (Cfg.Cheque ? "1" : "0") + "00" + (Cfg.CMC7 ? "1" : "0") + "000" +
                    "000" + "0" + Zeros(Cfg.Colunas, 2) + "0000";
                return 0;
            case 65: d = Pad(Cfg.Dia, 1) + Pad(Cfg.DataMovimento, 6); return 0;
            case 60: d = "0" + Pad(Cfg.UltimaZ, 6) + std::string(6, '0') + std::string(6, '0') + "0" + "0000" +
                         std::string(6, '0') + "000" + std::string(18, '0') + std::string(6, '0');
                return 0;
            case 64: d = Doc + Fase + "0000" + "0" + "0"; return 0;
            case 12: d = Pad(Cfg.Data, 6) + Pad(Cfg.Hora, 6) + Pad(Cfg.Verao, 1); return 0;
            case 66: d = std::string("0") + "0" + "0"; return 0;
            case 67: d = Gaveta ? "1" : "0"; return 0;
            case 68: d = (!livre || UltimoCancelavel) ? "1" : "0"; return 0;
            case 21:
                // The refusal code depends on what is open: 4 for document "04", 7 for the others.
                if (!livre) return 12 * 256 + (Doc == "04" ? 4 : 7);
                Doc = P(c, 0) == "4" ? "04" : "07";
                Fase = "01";
                // Items and payments are dropped here and not at closing, so commands 224, 225,
                // 210 and 211 still find the payments of the last closed document.
                Itens.clear();
                Pagamentos.clear();
                Ajuste = 0;
                return 0;
            case 30: {
                if (Doc != "04") return livre ? 12 * 256 + 15 : 13 * 256 + 6;
                // Exactly eight parameters are required, and class 4 or 5 tells too few from too
                // many. The sixth one is taken as the item's value.
                if (c.Params.size() != 8) return c.Params.size() < 8 ? 4 * 256 : 5 * 256;
                Itens.push_back(Centavos(P(c, 5)));
                return 0;
            }
            case 31: case 33: case 38: case 40:
                if (livre) return 12 * 256 + 15;
                // Commands 31 and 38 subtract, 33 and 40 add. The amount is the second parameter
                // for 31 and 33 but the first for 38 and 40, so 31 with "2,50" second lowers
                // Ajuste by 250.
                Ajuste += (c.Cmd == 31 || c.Cmd == 38 ? -1 : 1) * Centavos(P(c, c.Cmd <= 33 ? 1 : 0));
                return 0;
            case 35: {
                // Item numbers start at 1. Text without a number gives 0, and a negative one wraps
                // to a huge size_t, so the range check below refuses both.
                const size_t n = static_cast<size_t>(std::atoi(P(c, 0).c_str()));
                if (livre) return 12 * 256 + 15;
                if (n < 1 || n > Itens.size()) return 18 * 256 + 5;
                // The value is zeroed instead of erasing the entry, so later items keep their
                // numbers and Itens() still counts this one.
                Itens[n - 1] = 0;
                return 0;
            }
            case 36: if (livre) return 12 * 256 + 15; Fase = "03"; return 0;
            case 201:
                if (Doc != "07") return 12 * 256 + 15;
                Itens.push_back(Centavos(P(c, 2)));
                return 0;
            case 42:
                if (livre) return 12 * 256 + 15;
                if (Pagamentos.size() >= 30) return 12 * 256 + 250;
                Pagamentos.push_back({P(c, 0), Centavos(P(c, 2)), "1"});
                Fase = "04";
                return 0;
            case 207: case 233: if (livre) return 12 * 256 + 15; return 0;
            case 22:
                if (livre) return 12 * 256 + 15;
                // Closing needs full payment; paying more is accepted. An item of 1000 with a
                // discount of 150 needs at least 850 paid. Other document kinds close without this
                // test and without counting as coupons.
                if ((Doc == "04" || Doc == "07") && Pago() < Subtotal()) return 13 * 256 + 4;
                if (Doc == "04" || Doc == "07") ++Cupons, ++Contador[2];
                Doc = "15";
                Fase = "00";
                UltimoCancelavel = true;
                return 0;
            case 37:
                // Accepts an open document or one just closed by command 22; command 68 reports
                // the same condition. Items and payments stay in place until the next opening.
                if (livre && !UltimoCancelavel) return 12 * 256 + 15;
                Doc = "15";
                Fase = "00";
                UltimoCancelavel = false;
                ++Cancelamentos;
                return 0;
            case 224: {
                const std::string n = Zeros(static_cast<int64_t>(Pagamentos.size()), 4);
                d = n + "0000" + n;
                return 0;
            }
            case 225: {
                const size_t i = static_cast<size_t>(std::atoi(P(c, 0).c_str()));
                if (i < 1 || i > Pagamentos.size()) return 3 * 256;
                const TPagamento& p = Pagamentos[i - 1];
                d = Zeros(static_cast<int64_t>(i), 2) + "00" + p.Status + Pad(p.Codigo, 2) + Zeros(p.Valor, 18);
                return 0;
            }
            case 210: case 211: {
                const size_t i = static_cast<size_t>(std::atoi(P(c, 0).c_str()));
                if (i < 1 || i > Pagamentos.size()) return 3 * 256;
                // Only 210 marks the payment, and command 225 then shows "2" as its status. Both
                // open a document that accepts the text lines of command 204.
                if (c.Cmd == 210) Pagamentos[i - 1].Status = "2";
                Doc = c.Cmd == 210 ? "09" : "13";
                return 0;
            }
            case 28: if (!livre) return 12 * 256 + 4; Doc = "14"; return 0;
            case 204: if (Doc != "14" && Doc != "09" && Doc != "13") return 12 * 256 + 15; return 0;
            case 205: case 11: case 100: case 104: case 109: case 168: case 164: return 0;
            case 206: Gaveta = true; return 0;
            case 20: Doc = "15"; Fase = "00"; return 0;
            case 17: case 18: case 19: case 23: case 24: case 25: case 26:
                if (!livre) return 12 * 256 + 4;
                return 0;
            case 220: case 221: {
                const int k = std::atoi(P(c, 0).c_str());
                // Only Contador[2] moves, when command 22 closes a "04" or "07". An index outside
                // 0-5 reads as zero instead of going past the array.
                d = Zeros(k >= 0 && k < 6 ? Contador[k] : 0, 6);
                return 0;
            }
            case 3: d = Pad("001", 3) + Pad("12345678000195", 20) + Pad("111222333444", 20) + Pad("", 20) +
                        std::string(18, '0') + std::string(6, '0') + std::string(6, '0') + "0";
                return 0;
            case 7: d = "001"; return 0;
            case 1: d = Pad("NC0102030405060708", 20) + "0" + std::string(20, ' ') + std::string(7, ' ') +
                        std::string(20, ' ') + std::string(19, ' ') + "000000" + "000000" + "0";
                return 0;
            case 189: d = "01" + std::string("02") + "03" + "000000" + "000000" + "0"; return 0;
            case 69: d = Zeros(P(c, 0) == "10" ? 123456 : std::atoi(P(c, 0).c_str()) * 100, 18); return 0;
            case 71: d = Zeros(200000, 18); return 0;
            case 70:
                if (livre) return 12 * 256 + 15;
                // Zeros floors the answer at 0, so discounts larger than the items don't show as a
                // negative amount here.
                d = Zeros(P(c, 0) == "95" ? Subtotal() : Pago(), 18);
                return 0;
            case 160: d = Zeros(static_cast<int64_t>(Cfg.Aliquotas.size()), 2); return 0;
            case 161: {
                const size_t i = static_cast<size_t>(std::atoi(P(c, 1).c_str()));
                // The rate index is the second parameter, counted from 1; index 2 with the default
                // rates answers "0750".
                if (i < 1 || i > Cfg.Aliquotas.size()) return 3 * 256;
                d = Zeros(Cfg.Aliquotas[i - 1], 4) + std::string(6, '0') + std::string(6, '0') + "0";
                return 0;
            }
            case 72: d = Pad("0", 18) + Pad(P(c, 1) == "18" ? "150,75" : "0", 18); return 0;
            case 167: d = Zeros(static_cast<int64_t>(Cfg.Formas.size()), 2); return 0;
            case 163: d = Zeros(static_cast<int64_t>(Cfg.CNFs.size()), 2); return 0;
            case 169: case 165: {
                // indices handed out in turn after the count command
                const int n = c.Cmd == 169 ? ++ProxForma : ++ProxCNF;
                d = Zeros(n, 2);
                return 0;
            }
            case 166: {
                const size_t i = static_cast<size_t>(std::atoi(P(c, 0).c_str()));
                if (i < 1 || i > Cfg.Formas.size()) return 3 * 256;
                const std::string& f = Cfg.Formas[i - 1];
                // Splits a configured form into its flag and description: "1Cartao" gives "1" and
                // "Cartao" filled to 15 characters. Entries must not be empty, because substr(1)
                // throws on empty text.
                d = f.substr(0, 1) + Pad(f.substr(1), 15) + std::string(6, '0') + std::string(6, '0') + "0";
                return 0;
            }
            case 162: {
                const size_t i = static_cast<size_t>(std::atoi(P(c, 0).c_str()));
                if (i < 1 || i > Cfg.CNFs.size()) return 3 * 256;
                d = Pad(Cfg.CNFs[i - 1], 15) + std::string(6, '0') + std::string(6, '0') + "0";
                return 0;
            }
            case 74: d = Zeros(std::atoi(P(c, 0).c_str()) * 1050, 18) + "0000000000000000"; return 0;
            case 76: d = Zeros(3, 6) + Zeros(std::atoi(P(c, 0).c_str()) * 200, 18); return 0;
            case 232: return Cfg.Cheque ? 0 : 21 * 256 + 18;
            case 216: if (!Cfg.CMC7) return 21 * 256 + 161; d = "<00100100<0000000001>000000000001:"; return 0;
            default: return 10 * 256;
        }
    }
    int ProxForma = 0;
    int ProxCNF = 0;

    // Answer to the bytes of one packet [0, n).
    std::string Pacote(const std::string& pk) {
        // Tested before anything changes: a damaged packet is not journaled, keeps Seq and uses up
        // no armed refusal or acknowledgement. The next ENQ would still get the previous reply.
        if (Soma(pk, 1, pk.size() - 1) != static_cast<uint8_t>(pk.back())) return std::string(1, NAK);
        TComando c;
        Seq = static_cast<uint8_t>(pk[1]);
        c.Cmd = static_cast<uint8_t>(pk[2]);
        const std::string bloco = pk.substr(4, static_cast<uint8_t>(pk[3]));
        std::string atual;
        // A backslash ends a parameter rather than separating two, so text after the last
        // backslash is dropped and two in a row give an empty parameter.
        for (char ch : bloco) {
            if (ch == '\\') {
                c.Params.push_back(atual);
                atual.clear();
            } else {
                atual += ch;
            }
        }
        // Journaled before the outcome is known, so refused commands appear in the journal too.
        Comandos.push_back(c);
        // The count commands 167 and 163 restart the numbering that 169 and 165 hand out, so a new
        // listing begins at 1 again.
        if (c.Cmd == 167) ProxForma = 0;
        if (c.Cmd == 163) ProxCNF = 0;
        std::string dados;
        int recusa = 0;
        // An armed refusal is used up once and skips Executa, so the document state stays as it
        // was. Class and code both 0 would count as no refusal and give an empty normal reply.
        if (RecusaCmd == c.Cmd) {
            RecusaCmd = -1;
            recusa = RecusaClasse * 256 + RecusaCodigo;
        } else {
            recusa = Executa(c, dados);
        }
        Resposta = recusa ? Erro(Seq, static_cast<uint8_t>(c.Cmd), static_cast<uint8_t>(recusa / 256),
                                 static_cast<uint8_t>(recusa % 256))
                          : Normal(Seq, static_cast<uint8_t>(c.Cmd), dados);
        // The command has already run and its reply is stored; only the acknowledgement changes. A
        // sender that repeats the packet therefore makes it run twice.
        if (AckVezes > 0) {
            --AckVezes;
            return AckByte ? std::string(1, AckByte) : std::string();
        }
        return std::string(1, ACK);
    }
};

TNCRSim::TNCRSim(TPtyPeer& peer) : TNCRSim(peer, TConfig{}) {}

TNCRSim::TNCRSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    // The handler holds a weak pointer, so it doesn't keep the state alive, and does nothing once
    // the simulator is gone.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto st = fraco.lock();
        if (!st) return;
        while (!pendente.empty()) {
            std::string r;
            {
                // The lock ends before Send is called, so sending never happens with the mutex
                // held.
                std::lock_guard<std::mutex> g(st->M);
                const char b = pendente[0];
                if (b == SYN) {
                    pendente.erase(0, 1);
                    if (st->SynVezes > 0) {
                        --st->SynVezes;
                        r = st->SynBytes;
                    } else {
                        r = std::string(1, SYN) + static_cast<char>(st->Cfg.SeqInicial);
                    }
                } else if (b == ENQ) {
                    pendente.erase(0, 1);
                    // Busy answers come first, then the armed raw bytes, then the stored reply.
                    // Busy answers leave the other two untouched, and the stored reply is not
                    // cleared, so a repeated ENQ gets it again.
                    if (st->Dc1Enq > 0) {
                        --st->Dc1Enq;
                        r = std::string(1, DC1);
                    } else if (st->TemProxima) {
                        st->TemProxima = false;
                        r = st->Proxima;
                    } else {
                        r = st->Resposta;
                    }
                } else if (b == SOH) {
                    if (pendente.size() < 4) return;
                    // Five bytes surround the data: SOH, sequence, command, length and check byte.
                    // The cast keeps lengths above 127 from turning negative.
                    const size_t n = 5 + static_cast<uint8_t>(pendente[3]);
                    // An incomplete packet stays in pendente until a later call brings the rest.
                    // Taking whole packets also keeps a SYN or ENQ value inside one from being
                    // read as a control byte.
                    if (pendente.size() < n) return;
                    const std::string pk = pendente.substr(0, n);
                    pendente.erase(0, n);
                    r = st->Pacote(pk);
                } else {
                    pendente.erase(0, 1);  // line noise
                }
                // Silence applies after processing: commands still run and armed counters are
                // still used up, but nothing is sent.
                if (st->Mudo) r.clear();
            }
            if (!r.empty()) p.Send(r);
        }
    });
}

TNCRSim::~TNCRSim() = default;

std::vector<TNCRSim::TComando> TNCRSim::Comandos() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Comandos;
}

std::vector<std::string> TNCRSim::Textos() const {
    std::vector<std::string> r;
    // Comandos() takes the lock itself and returns a copy; locking here as well would deadlock, as
    // std::mutex is not recursive.
    for (const auto& c : Comandos()) r.push_back(c.Texto());
    return r;
}

// Empties the journal only; the open document, totals and counters carry on.
void TNCRSim::LimpaRegistro() {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Comandos.clear();
}

std::string TNCRSim::Documento() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Doc;
}

int TNCRSim::Itens() const {
    std::lock_guard<std::mutex> g(FState->M);
    return static_cast<int>(FState->Itens.size());
}

// Unlike the answer to command 70, this can be negative when discounts exceed the items.
int64_t TNCRSim::SubtotalCentavos() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Subtotal();
}

// Counts "04" and "07" documents closed by command 22; a later cancellation doesn't lower it.
int TNCRSim::Cupons() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Cupons;
}

int TNCRSim::Cancelamentos() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Cancelamentos;
}

bool TNCRSim::GavetaAberta() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Gaveta;
}

uint8_t TNCRSim::UltimaSeq() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Seq;
}

void TNCRSim::ProximaResposta(const std::string& bytes) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Proxima = bytes;
    FState->TemProxima = true;
}

// One refusal can be armed at a time, so a second call replaces the first. It waits through other
// commands until Cmd arrives.
void TNCRSim::Recusa(int Cmd, uint8_t Classe, uint8_t Codigo) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->RecusaCmd = Cmd;
    FState->RecusaClasse = Classe;
    FState->RecusaCodigo = Codigo;
}

void TNCRSim::RespostaAck(int vezes, char byte) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->AckVezes = vezes;
    FState->AckByte = byte;
}

void TNCRSim::OcupadoEnq(int n) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Dc1Enq = n;
}

void TNCRSim::SetMudo(bool mudo) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Mudo = mudo;
}

void TNCRSim::RespostaSyn(int vezes, const std::string& bytes) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->SynVezes = vezes;
    FState->SynBytes = bytes;
}

// Replaces the whole configuration for later commands, without resetting the open document or the
// counters.
void TNCRSim::SetConfig(const TConfig& config) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Cfg = config;
}

}  // namespace sim
