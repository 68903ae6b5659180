/*
 * Plays the printer's end of an ESC/ECF link: bytes from the peer go in, handshake bytes and reply
 * blocks come out. The constructor gives the peer a handler that locks the shared State and runs
 * Trata, which cuts the input into frames and enquiries. A frame with a good checksum is logged
 * and acknowledged; Responde then lets Cupom update coupon and registers and cuts the data into
 * blocks, which wait until an enquiry asks for them by number. The setters arm faults or fill
 * tables in the same State under the same mutex.
 */
#include "sim/EscECFSim.h"

#include <cstdlib>
#include <mutex>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

constexpr char SOH = 0x01, ENQ = 0x05, ACK = 0x06, DC1 = 0x11, NAK = 0x15, SYN = 0x16;

// Sums the bytes from `de` to `ate`, both included, and keeps the low 8 bits. The cast stops bytes
// above 127 from counting as negative.
unsigned Soma(const std::string& s, size_t de, size_t ate) {
    unsigned soma = 0;
    for (size_t i = de; i <= ate && i < s.size(); ++i) soma += static_cast<unsigned char>(s[i]);
    return soma & 0xFF;
}

// Six-byte answer without a checksum, used for DC1 and NAK. The braces build it byte by byte, so
// the zeros stay in the string.
std::string Curta(char lider, int cat, int motivo) {
    return std::string{lider, static_cast<char>(cat), static_cast<char>(motivo), 0, 0, 0};
}

}  // namespace

struct TEscECFSim::State {
    std::mutex m;
    // A free printer, no reduction pending.
    std::map<std::string, std::string> registros = {
        {"16|5", "0|"}, {"16|4", "0|"}, {"8|0", "17122026|0|000001|0|"}, {"4|2", "2|0|"}};
    size_t tamanhoBloco = 0;
    std::string leituraMF;  // the text of a fiscal-memory reading (command 22)
    // Category 0 means no fault is armed, here and in erroCmdCat.
    int erroCat = 0, erroMotivo = 0;
    int erroCmd = -1, erroCmdCat = 0, erroCmdMotivo = 0;
    // Counts enquiries still to be answered with DC1, not commands.
    int ocupado = 0;
    bool ocupadoAntes = false;
    bool semResposta = false, chkErrado = false, seqErrada = false, mudo = false;
    std::string lixo;
    bool temLixo = false;
    // What SYN is answered with until a first frame with a good checksum arrives.
    int ultimaSeq = 0x20;
    std::vector<TComando> comandos;
    // The coupon.
    int coo = 100, itens = 0;
    long long subtotal = 0, pago = 0, vendaBruta = 0;
    bool vendaBrutaPorItem = false;
    // Rewrites register 4|2 with the new total, replacing any text set for it: from 0, a sale of
    // 1000 leaves "2|1000|".
    void SomaVendaBruta(long long valor) {
        vendaBruta += valor;
        registros["4|2"] = "2|" + std::to_string(vendaBruta) + "|";
    }

    // A field counts only when "|" closes it, so "1|ABC|" gives two fields and text after the last
    // bar is dropped. Empty fields are kept, which holds the later indexes in place.
    static std::vector<std::string> Campos(const std::string& brc) {
        std::vector<std::string> r;
        size_t ini = 0;
        for (size_t p = brc.find('|'); p != std::string::npos; p = brc.find('|', ini)) {
            r.push_back(brc.substr(ini, p - ini));
            ini = p + 1;
        }
        return r;
    }
    // A missing or non-numeric field reads as 0.
    static long long Num(const std::vector<std::string>& f, size_t i) {
        return i < f.size() ? std::atoll(f[i].c_str()) : 0;
    }
    static std::string Coo(int n) {
        std::string s = std::to_string(n);
        return std::string(s.size() < 6 ? 6 - s.size() : 0, '0') + s;
    }
    // Normalises the first field to at least two digits: "3" and "003" both become "03".
    static std::string Posicao(const std::vector<std::string>& f) {
        const std::string n = std::to_string(Num(f, 0));
        return n.size() < 2 ? "0" + n : n;
    }
    // The data of a coupon or programming command (empty for the rest).
    std::string Cupom(const TComando& c) {
        const std::vector<std::string> f = Campos(c.BRC);
        switch (c.CMD) {
            case 1:
                ++coo;
                itens = 0;
                subtotal = pago = 0;
                // Register 16|5 follows the coupon: 10 on opening, 12 after a payment, 0 after
                // command 5 or 31.
                registros["16|5"] = "10|";
                return Coo(coo) + "|17122026103000|" + std::to_string(vendaBruta) + "|EP0123456789|";
            case 2: {
                // Fields 5 and 7 give the decimals of fields 4 and 6; the product is cut back to
                // two. With 1500 (3 decimals) and 250 (2 decimals), k starts at 3, div becomes
                // 1000 and the total is 375. The division truncates.
                long long div = 1;
                for (long long k = Num(f, 5) + Num(f, 7) - 2; k > 0; --k) div *= 10;
                const long long total = Num(f, 4) * Num(f, 6) / div;
                ++itens;
                subtotal += total;
                if (vendaBrutaPorItem) SomaVendaBruta(total);
                return std::to_string(itens) + "|" + std::to_string(total) + "|" + std::to_string(subtotal) + "|";
            }
            case 22:
                return leituraMF;
            case 29:
                subtotal += (Num(f, 0) == 1 ? 1 : -1) * Num(f, 2);
                return std::to_string(subtotal) + "|";
            case 4:
                pago += Num(f, 1);
                registros["16|5"] = "12|";
                // Answers what is still to pay, held at 0 once the payments cover the subtotal:
                // 1000 less 400 gives "600|".
                return std::to_string(pago >= subtotal ? 0 : subtotal - pago) + "|";
            case 5:
                registros["16|5"] = "0|";
                if (!vendaBrutaPorItem) SomaVendaBruta(subtotal);
                return Coo(coo) + "|17122026103100|" + std::to_string(vendaBruta) + "|";
            case 20:
                return Num(f, 0) == 1 ? std::string("LEITURA X\r\n|TOTAL 12,00\r\n|") : std::string();
            case 31:
                registros["16|5"] = "0|";
                return {};
            // Programming a table: the new entry is listed by its register from then on (rates with
            // a total of zero).
            case 81:
                // Appending through operator[] also creates the register when it is not there yet.
                // "3|T|1800|" adds "03|T|1800|0|".
                registros["5|0"] += Posicao(f) + "|" + (f.size() > 1 ? f[1] : "T") + "|" + (f.size() > 2 ? f[2] : "") +
                                    "|0|";
                return {};
            case 84:
                registros["14|0"] += Posicao(f) + "|" + (f.size() > 1 ? f[1] : "") + "|" + (f.size() > 2 ? f[2] : "0") +
                                     "|";
                return {};
            case 86:
                registros["13|0"] += Posicao(f) + "|" + (f.size() > 1 ? f[1] : "") + "|";
                return {};
            default:
                return {};
        }
    }
    // Sending a block does not remove it, so the same number can be asked for again until the next
    // Responde clears the list.
    std::vector<std::string> blocos;  // reply blocks waiting for ENQ

    // Lays out SOH, SEQ, CMD, EXT, category, one status byte, three zeros, the data length with
    // its low byte first, the data and the checksum. A length of 300 goes out as 44, 1.
    std::string Bloco(const TComando& c, int cat, int ecf, const std::string& brs, bool ultimo) {
        std::string b{SOH, static_cast<char>(c.SEQ), static_cast<char>(c.CMD),
                      static_cast<char>(c.EXT), static_cast<char>(cat)};
        // On success this byte tells whether the block is the last one; on an error it carries the
        // reason passed in `ecf`.
        b += static_cast<char>(cat == 0 ? (ultimo ? 1 : 0) : ecf);
        b += std::string(3, '\0');
        b += static_cast<char>(brs.size() & 0xFF);
        b += static_cast<char>(brs.size() >> 8 & 0xFF);
        b += brs;
        // The checksum leaves out SOH and is worked out before its own byte is appended.
        b += static_cast<char>(Soma(b, 1, b.size() - 1));
        return b;
    }

    // The order of the checks decides which armed fault wins; the ones after it stay armed for a
    // later command. All of them return before Cupom, so a faulted command changes neither coupon
    // nor registers.
    void Responde(const TComando& c) {
        blocos.clear();
        if (temLixo) {
            blocos.push_back(lixo);
            temLixo = false;
            return;
        }
        if (semResposta) {
            semResposta = false;
            return;
        }
        if (c.CMD == erroCmd && erroCmdCat != 0) {
            blocos.push_back(Bloco(c, erroCmdCat, erroCmdMotivo, {}, true));
            return;
        }
        if (erroCat != 0) {
            blocos.push_back(Bloco(c, erroCat, erroMotivo, {}, true));
            erroCat = 0;
            return;
        }
        std::string brs = Cupom(c);
        if (c.CMD == 26) {
            std::string reg = c.BRC;
            // Table keys have no closing bar, so a query for "16|5|" finds "16|5".
            if (!reg.empty() && reg.back() == '|') reg.pop_back();
            auto it = registros.find(reg);
            if (it == registros.end()) {
                blocos.push_back(Bloco(c, 2, 1, {}, true));
                return;
            }
            brs = it->second;
        }
        // Blocks hold whole fields, up to tamanhoBloco bytes (at least one field each).
        std::vector<std::string> partes;
        size_t ini = 0;
        while (ini < brs.size()) {
            size_t fim = ini;
            do {
                const size_t barra = brs.find('|', fim);
                const size_t prox = barra == std::string::npos ? brs.size() : barra + 1;
                // The first field of a block is taken whatever its length; a later one only if it
                // still fits. With a limit of 6, "AA|BBB|C|" splits into "AA|" and "BBB|C|".
                if (fim > ini && tamanhoBloco > 0 && prox - ini > tamanhoBloco) break;
                fim = prox;
            } while (fim < brs.size() && (tamanhoBloco == 0 || fim - ini < tamanhoBloco));
            partes.push_back(brs.substr(ini, fim - ini));
            ini = fim;
        }
        // A reply without data still needs one block, or the enquiry for block 0 would get no
        // answer.
        if (partes.empty()) partes.emplace_back();
        for (size_t i = 0; i < partes.size(); ++i)
            blocos.push_back(Bloco(c, 0, 0, partes[i], i + 1 == partes.size()));
        // Reached only by successful replies, so an error reply leaves this fault armed.
        if (chkErrado) {
            blocos.front().back() = static_cast<char>(blocos.front().back() + 1);
            chkErrado = false;
        }
    }

    // Consumes `p` piece by piece and returns with an incomplete enquiry or frame still in it, to
    // be finished by later bytes. The caller must hold the mutex.
    void Trata(TPtyPeer& peer, std::string& p) {
        while (!p.empty()) {
            if (mudo) {
                p.clear();
                return;
            }
            if (p[0] == SYN) {
                p.erase(0, 1);
                peer.Send(std::string{SYN, static_cast<char>(ultimaSeq)});
            } else if (p[0] == ENQ) {
                if (p.size() < 2) return;
                const size_t n = static_cast<unsigned char>(p[1]);
                p.erase(0, 2);
                if (ocupado > 0) {
                    --ocupado;
                    peer.Send(Curta(DC1, 0, 0));
                } else if (n < blocos.size()) {
                    std::string b = blocos[n];
                    if (seqErrada) {
                        // Another sequence, checksum still right.
                        seqErrada = false;
                        // Adding 7 to both SEQ and checksum keeps them consistent modulo 256. Only
                        // the copy is changed, so asking again yields the right sequence.
                        b[1] = static_cast<char>(b[1] + 7);
                        b.back() = static_cast<char>(b.back() + 7);
                    }
                    peer.Send(b);
                }
            } else if (p[0] == SOH) {
                // The length sits in bytes 4 and 5, so six bytes are needed before the frame's
                // full size, 7 plus the data, is known.
                if (p.size() < 6) return;
                const size_t tbc = static_cast<unsigned char>(p[4]) | static_cast<unsigned char>(p[5]) << 8;
                if (p.size() < 7 + tbc) return;
                const std::string f = p.substr(0, 7 + tbc);
                p.erase(0, 7 + tbc);
                if (Soma(f, 1, 5 + tbc) != static_cast<unsigned char>(f.back())) {
                    // A refused frame is not logged, and the last sequence and the waiting blocks
                    // stay as they were.
                    peer.Send(Curta(NAK, 15, 2));
                    continue;
                }
                TComando c;
                c.SEQ = static_cast<unsigned char>(f[1]);
                c.CMD = static_cast<unsigned char>(f[2]);
                c.EXT = static_cast<unsigned char>(f[3]);
                c.BRC = f.substr(6, tbc);
                comandos.push_back(c);
                ultimaSeq = c.SEQ;
                // The frame is already logged here but not carried out; sending it again logs it a
                // second time.
                if (ocupadoAntes) {
                    ocupadoAntes = false;
                    peer.Send(Curta(DC1, 0, 0));
                    continue;
                }
                // The acknowledgement goes before the reply is worked out, as a printer's would.
                peer.Send(std::string(1, ACK));
                Responde(c);
            } else {
                // Skips a byte that starts nothing known, so the loop finds the next start byte.
                p.erase(0, 1);
            }
        }
    }
};

TEscECFSim::TEscECFSim(TPtyPeer& peer) : FState(std::make_shared<State>()) {
    // The handler holds only a weak pointer, so it does not keep State alive and does nothing once
    // the simulator is gone.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& pp, std::string& pendente) {
        if (auto s = fraco.lock()) {
            std::lock_guard<std::mutex> g(s->m);
            s->Trata(pp, pendente);
        }
    });
}

TEscECFSim::~TEscECFSim() = default;

// `registrador` is written without a closing bar, since the lookup strips it from the query.
void TEscECFSim::SetRegistrador(const std::string& registrador, const std::string& dados) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->registros[registrador] = dados;
}
void TEscECFSim::SetLeituraMF(const std::string& texto) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->leituraMF = texto;
}

void TEscECFSim::SetVendaBrutaPorItem(bool porItem) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->vendaBrutaPorItem = porItem;
}

void TEscECFSim::SetTamanhoBloco(size_t bytes) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->tamanhoBloco = bytes;
}
void TEscECFSim::ProximoErro(int cat, int motivo) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->erroCat = cat;
    FState->erroMotivo = motivo;
}
void TEscECFSim::ProximoOcupado(int vezes) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->ocupado = vezes;
}
void TEscECFSim::ProximoSemResposta() {
    std::lock_guard<std::mutex> g(FState->m);
    FState->semResposta = true;
}
void TEscECFSim::ProximoOcupadoAntesDoACK() {
    std::lock_guard<std::mutex> g(FState->m);
    FState->ocupadoAntes = true;
}
void TEscECFSim::ProximoChecksumErrado() {
    std::lock_guard<std::mutex> g(FState->m);
    FState->chkErrado = true;
}
void TEscECFSim::ProximoLixo(const std::string& bytes) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->lixo = bytes;
    FState->temLixo = true;
}
void TEscECFSim::ProximaSequenciaErrada() {
    std::lock_guard<std::mutex> g(FState->m);
    FState->seqErrada = true;
}
// Holds a single command: a second call replaces the first.
void TEscECFSim::SetErroComando(int cmd, int cat, int motivo) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->erroCmd = cmd;
    FState->erroCmdCat = cat;
    FState->erroCmdMotivo = motivo;
}
void TEscECFSim::SetMudo(bool mudo) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->mudo = mudo;
}
std::vector<TEscECFSim::TComando> TEscECFSim::Comandos() const {
    std::lock_guard<std::mutex> g(FState->m);
    return FState->comandos;
}
std::vector<std::string> TEscECFSim::Registradores() const {
    std::lock_guard<std::mutex> g(FState->m);
    std::vector<std::string> r;
    for (const TComando& c : FState->comandos)
        if (c.CMD == 26) r.push_back(c.BRC);
    return r;
}
// Clears only the log; coupon, registers and armed faults stay.
void TEscECFSim::LimpaRegistro() {
    std::lock_guard<std::mutex> g(FState->m);
    FState->comandos.clear();
}

}  // namespace sim
