/*
 * Plays the printer's end of the line as a state machine fed by the peer's handler. Trata splits
 * the incoming bytes into ACK/NAK answers and command frames; Frame acknowledges a command, runs
 * it through Executa and queues the reply blocks in Fila. EnviaFrente sends the front block, an
 * ACK moves on to the next and a NAK repeats it. The public methods change or read the same State
 * under its mutex, so behaviour armed by a test shows from the next frame or block.
 */
#include "sim/SwedaSTXSim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

// The printer's own framing, from its layout. A command frame: STX, a sequence byte, the command,
// ETX and the sum modulo 256 of the bytes from STX to ETX. A reply block: STX, the sequence, the
// task (the command's first two characters), the block type, a four-digit code, the data, ETX and
// the same kind of check byte.
constexpr char kSTX = 0x02, kETX = 0x03, kACK = 6, kNAK = 21;

char SomaModulo256(const std::string& b) {
    unsigned s = 0;
    // Bytes are taken as unsigned, so those above 127 add to the sum instead of subtracting.
    for (unsigned char c : b) s += c;
    return static_cast<char>(s % 256);
}

// Without Completo the other fields mean nothing. Tamanho counts the whole frame, check byte
// included, and is what Trata removes from the input.
struct TFrameRecebido {
    bool Completo = false;
    size_t Tamanho = 0;
    uint8_t Seq = 0;
    std::string Comando;
    bool CheckOk = false;
};

TFrameRecebido LeFrameRecebido(const std::string& b) {
    TFrameRecebido f;
    if (b.size() < 4 || b[0] != kSTX) return f;
    // The search starts after the sequence byte, which may itself equal ETX. The check byte must
    // have arrived too: STX, 0x21, "34", ETX, check has ETX at 4 and a Tamanho of 6, and its sum
    // is 141.
    const size_t etx = b.find(kETX, 2);
    if (etx == std::string::npos || etx + 1 >= b.size()) return f;
    f.Completo = true;
    f.Tamanho = etx + 2;
    f.Seq = static_cast<uint8_t>(b[1]);
    f.Comando = b.substr(2, etx - 2);
    f.CheckOk = SomaModulo256(b.substr(0, etx + 1)) == b[etx + 1];
    return f;
}

// ETX goes in before the sum is taken, because the check covers it.
std::string ComCheck(std::string b) {
    b += kETX;
    b += SomaModulo256(b);
    return b;
}

std::string Bloco(uint8_t seq, const std::string& tarefa, char tipo, int codigo, const std::string& dados) {
    char cod[8];
    // The remainder keeps the code within four digits; 110 goes out as "0110".
    std::snprintf(cod, sizeof cod, "%04d", codigo % 10000);
    return ComCheck(std::string(1, kSTX) + static_cast<char>(seq) + tarefa.substr(0, 2) + tipo + cod + dados);
}

// Positions count from 1, as in the register layouts, so pos must not be 0. The text overwrites
// what is there and the string grows with spaces when needed: "AB" at 3 in an empty string gives
// two spaces and "AB".
void Poe(std::string& s, size_t pos, const std::string& texto) {
    if (s.size() < pos - 1 + texto.size()) s.resize(pos - 1 + texto.size(), ' ');
    s.replace(pos - 1, texto.size(), texto);
}

// The map hands over the fields by rising position, so where two overlap the later one wins.
std::string Campo(size_t tamanho, std::map<size_t, std::string> campos) {
    std::string s(tamanho, ' ');
    for (const auto& [pos, texto] : campos) Poe(s, pos, texto);
    return s;
}

// Pads but never cuts: 7 in 4 digits is "0007", while a longer number keeps its length and shifts
// what follows.
std::string Zeros(int64_t v, size_t n) {
    std::string s = std::to_string(v);
    return s.size() >= n ? s : std::string(n - s.size(), '0') + s;
}

// "12,50" as cents.
int64_t Centavos(const std::string& v) {
    std::string t = v;
    for (char& c : t)
        if (c == ',') c = '.';
    // Rounding is needed because decimals are inexact in binary: 0.29 * 100 falls just under 29
    // and would be cut to 28.
    return std::llround(std::atof(t.c_str()) * 100);
}

// Empty fields are kept and the result has at least one item, so Executa can read p[0] even for an
// empty command.
std::vector<std::string> Divide(const std::string& cmd) {
    std::vector<std::string> r;
    size_t p = 0;
    while (true) {
        const size_t q = cmd.find('|', p);
        r.push_back(cmd.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    return r;
}

}  // namespace

// M guards everything here. The methods of State do not lock; the peer's handler and the public
// methods take M before calling or touching them, and std::mutex cannot be taken twice by one
// thread.
struct TSwedaSTXSim::State {
    std::mutex M;
    TConfig Cfg;
    std::vector<std::string> Comandos;
    std::vector<uint8_t> Sequencias;
    std::string Respostas;
    char Modo = 'A', Doc = 'A';
    bool Venda = false, Pagamento = false;
    bool Pouco = false, FimPapel = false, Gaveta = false;
    int64_t Subtotal = 0, Pago = 0;

    // Behaviours armed by the test. Those with a count or a single use are spent as frames and
    // blocks go by, while Mudo and Fixo hold until set again.
    std::vector<TBlocoExtra> Antes;
    std::string RecusaPrefixo;
    int RecusaCodigo = 0;
    char RecusaTipo = '!';
    int Corrompe = 0;
    bool SeqErrada = false;
    // Zero stands for no byte at all, so the frame is met with silence.
    uint8_t AckByte = 0;
    int AckVezes = 0;
    std::string Lixo;
    bool Mudo = false;
    int Ocupado = 0;
    bool Fixo = false;
    int StatusCodigo = 0;

    // Blocks waiting for the program's answer; the front one is out.
    std::deque<std::string> Fila;
    bool FrenteCorrompida = false;

    std::string Status() const {
        // The top bit is always set and the conditions add theirs: low paper with the drawer open
        // gives 0x80 + 0x20 + 0x04 = 0xA4.
        const char papel = static_cast<char>(0x80 | (FimPapel ? 0x40 : 0) | (Pouco ? 0x20 : 0) | (Gaveta ? 0x04 : 0));
        const char flags = static_cast<char>(0x40 | (Pagamento ? 0x20 : 0) | (Venda ? 0x10 : 0));
        return std::string{Modo, Doc, papel, flags} + "00000000";
    }

    std::string Registro(const std::string& nome) {
        // Built from the running coupon, so data stored under "L1" is not used. 1250 cents show as
        // "0000000001250" from position 26. An unknown register gives empty data.
        if (nome == "L1")
            return Campo(70, {{26, Zeros(Subtotal, 13)}, {52, Zeros(Pago, 13)}});
        const auto it = Cfg.Registros.find(nome);
        return it == Cfg.Registros.end() ? std::string() : it->second;
    }

    // Runs a command; returns the final block's type, code and data.
    void Executa(const std::string& cmd, char& tipo, int& codigo, std::string& dados) {
        // Success is the default: a command not handled below changes nothing and still ends with
        // "+". Refusals are decided in Frame.
        tipo = '+';
        codigo = 0;
        const std::vector<std::string> p = Divide(cmd);
        const std::string& n = p[0];
        if (n == "34") {
            // "34|L1" reads a register, while a plain "34" reads the status.
            if (p.size() > 1) {
                dados = Registro(p[1]);
                return;
            }
            dados = Status();
            if (Ocupado > 0) {
                --Ocupado;
                // Replaces the document letter in this reply only; Doc itself is kept.
                dados[1] = 'B';
            }
            // The code goes out on the first plain status query, busy or not, and then returns to
            // 0.
            codigo = StatusCodigo;
            StatusCodigo = 0;
            return;
        }
        if (n == "65") {
            dados = Registro("65");
        } else if (n == "01") {
            Doc = 'C';
            Venda = true;
            Pagamento = false;
            Subtotal = Pago = 0;
        } else if (n == "02" && p.size() > 4) {
            // Both factors are in hundredths, so their product is divided by 100: "2,00" times
            // "3,50" is 200 * 350 / 100 = 700 cents.
            Subtotal += std::llround(static_cast<double>(Centavos(p[1]) * Centavos(p[3])) / 100.0);
        } else if (n == "55" && p.size() > 1) {
            Subtotal -= Centavos(p[1]);
        } else if (n == "54" && p.size() > 1) {
            Subtotal += Centavos(p[1]);
        } else if (n == "64" || n == "06") {
            // Either command moves the coupon from sale to payment, but only "06" adds an amount
            // to Pago.
            Venda = false;
            Pagamento = true;
            if (n == "06" && p.size() > 2) Pago += Centavos(p[2]);
        } else if (n == "07" || n == "08") {
            // The totals are left alone, so "L1" still shows them until the next "01".
            Doc = 'A';
            Venda = Pagamento = false;
        } else if (n == "20") {
            Doc = 'D';
        } else if (n == "43") {
            Doc = 'G';
        } else if (n == "50") {
            Doc = 'I';
        } else if (n == "11") {
            // Stays open until SetGaveta closes it.
            Gaveta = true;
        }
    }

    // A ">" block carries one status character and its data from position 7.
    static std::string Extra(uint8_t seq, const std::string& tarefa, const TBlocoExtra& e) {
        if (e.Tipo != '>') return Bloco(seq, tarefa, e.Tipo, e.Codigo, e.Dados);
        // STX, sequence, two task characters, ">" and "0" fill positions 1 to 6, which puts the
        // data at 7. Codigo is not sent in this form.
        return ComCheck(std::string(1, kSTX) + static_cast<char>(seq) + tarefa + ">0" + e.Dados);
    }

    void EnviaFrente(TPtyPeer& peer) {
        if (Fila.empty()) return;
        // Works on a copy and leaves the block queued, so a NAK can bring the same block again.
        // With Corrompe at 2, the first sending and the first repeat are wrong and the third is
        // good.
        std::string b = Fila.front();
        FrenteCorrompida = Corrompe > 0;
        if (FrenteCorrompida) {
            --Corrompe;
            b.back() = static_cast<char>(b.back() + 1);
        }
        peer.Send(Lixo + b);
        // Cleared after one use, so a repeat comes without the garbage.
        Lixo.clear();
    }

    void Frame(TPtyPeer& peer, const TFrameRecebido& f) {
        // A frame with a wrong check is not recorded and leaves the queue and the armed behaviours
        // as they were.
        if (!f.CheckOk) {
            peer.Send(std::string(1, kNAK));
            return;
        }
        Comandos.push_back(f.Comando);
        Sequencias.push_back(f.Seq);
        Respostas.clear();
        // The command is recorded but not run, and no reply block is queued.
        if (AckVezes > 0) {
            --AckVezes;
            if (AckByte != 0) peer.Send(std::string(1, static_cast<char>(AckByte)));
            return;
        }
        peer.Send(std::string(1, kACK));
        // A new command drops blocks of the previous one that were never acknowledged.
        Fila.clear();
        const std::string tarefa = f.Comando.substr(0, 2);
        const bool consulta = tarefa == "34";
        // Queries pass by without using up the extra blocks, which wait for the next real command.
        if (!consulta) {
            for (const TBlocoExtra& e : Antes) Fila.push_back(Extra(f.Seq, tarefa, e));
            Antes.clear();
        }
        char tipo;
        int codigo;
        std::string dados;
        // True when the command begins with the prefix. A refused command is not run, so the
        // coupon stays as it was, and the refusal is spent.
        if (!RecusaPrefixo.empty() && f.Comando.rfind(RecusaPrefixo, 0) == 0) {
            tipo = RecusaTipo;
            codigo = RecusaCodigo;
            RecusaPrefixo.clear();
        } else {
            // Fixo restores only the two letters; totals and the sale and payment flags still
            // change.
            const char modo = Modo, doc = Doc;
            Executa(f.Comando, tipo, codigo, dados);
            if (Fixo) {
                Modo = modo;
                Doc = doc;
            }
        }
        if (SeqErrada) {
            SeqErrada = false;
            // Uses 200, or 201 when the frame itself carries 200, so the sequence always differs.
            // The right block follows once this one is acknowledged.
            Fila.push_back(Bloco(static_cast<uint8_t>(f.Seq == 200 ? 201 : 200), tarefa, '+', 0, dados));
        }
        Fila.push_back(Bloco(f.Seq, tarefa, tipo, codigo, dados));
        // The cheque reader answers after the command: a "!" 0110 block with the line read.
        if (tarefa == "24" && !Cfg.CMC7.empty())
            Fila.push_back(Bloco(f.Seq, tarefa, '!', 110, "0000000" + Cfg.CMC7 + ";"));
        // Sends only the first block; the others leave as ACKs arrive in Trata.
        EnviaFrente(peer);
    }

    // Takes as much of pending as it can and leaves a partial frame there for the next call.
    void Trata(TPtyPeer& peer, std::string& pending) {
        while (!pending.empty()) {
            const char c = pending[0];
            if (c == kACK || c == kNAK) {
                pending.erase(0, 1);
                Respostas += c;
                // An answer with nothing queued is only noted in Respostas.
                if (Fila.empty()) continue;
                if (c == kACK) Fila.pop_front();
                EnviaFrente(peer);
                continue;
            }
            // Drops stray bytes until an STX, to find the start of a frame again.
            if (c != kSTX) {
                pending.erase(0, 1);
                continue;
            }
            const TFrameRecebido f = LeFrameRecebido(pending);
            if (!f.Completo) return;
            pending.erase(0, f.Tamanho);
            // When mute, the frame is still consumed, so it is neither recorded nor answered
            // later.
            if (!Mudo) Frame(peer, f);
        }
    }
};

TSwedaSTXSim::TSwedaSTXSim(TPtyPeer& peer) : TSwedaSTXSim(peer, TConfig{}) {}

TSwedaSTXSim::TSwedaSTXSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    auto& r = config.Registros;
    // emplace does not replace an existing entry, so registers given by the caller win over these
    // defaults.
    auto padrao = [&r](const std::string& nome, std::string dados) { r.emplace(nome, std::move(dados)); };
    padrao("I1", Campo(82, {{22, "ST120 SWEDA"}, {51, "SW031300000000001234"}, {73, "01.00.05"},
                            {82, std::string(1, config.Protocolo)}}));
    padrao("H2", Campo(20, {{1, "00001"}, {6, "0001"}, {10, "S"}, {11, "N"}, {13, "S"}}));
    padrao("U2", "3");
    padrao("R2", Campo(50, {{36, "A"}, {37, "08"}, {41, "12"}, {45, "0448"}}));
    padrao("A4", "0001" "0012" "000010" "000005" "000020" "000000" "000123" "0002" "0000" "0000" "0000");
    padrao("L8", "0000");
    padrao("I8", "17/12/2026 01:15:30 ");
    // Must come after the defaults, because r refers to the map inside config.
    FState->Cfg = std::move(config);
    // The handler holds only a weak reference: the peer may outlive the simulator, and its bytes
    // are then thrown away.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pending) {
        if (auto s = fraco.lock()) {
            std::lock_guard<std::mutex> l(s->M);
            s->Trata(p, pending);
        } else {
            pending.clear();
        }
    });
}

TSwedaSTXSim::~TSwedaSTXSim() = default;

// Getters return copies made while the lock is held, so callers never see State change under them.
#define SIM_LOCK std::lock_guard<std::mutex> l(FState->M)

std::vector<std::string> TSwedaSTXSim::Comandos() const {
    SIM_LOCK;
    return FState->Comandos;
}

std::vector<std::string> TSwedaSTXSim::ComandosSemConsulta() const {
    SIM_LOCK;
    std::vector<std::string> r;
    for (const auto& c : FState->Comandos)
        if (c.rfind("34", 0) != 0) r.push_back(c);
    return r;
}

std::vector<uint8_t> TSwedaSTXSim::Sequencias() const {
    SIM_LOCK;
    return FState->Sequencias;
}

// Clears only the records; the coupon, queued blocks and armed behaviours remain.
void TSwedaSTXSim::LimpaRegistro() {
    SIM_LOCK;
    FState->Comandos.clear();
    FState->Sequencias.clear();
    FState->Respostas.clear();
}

std::string TSwedaSTXSim::Respostas() const {
    SIM_LOCK;
    return FState->Respostas;
}

void TSwedaSTXSim::SetRegistro(const std::string& Nome, const std::string& Dados) {
    SIM_LOCK;
    FState->Cfg.Registros[Nome] = Dados;
}

void TSwedaSTXSim::SetEstado(char Modo, char Documento, bool Fixo) {
    SIM_LOCK;
    FState->Fixo = Fixo;
    FState->Modo = Modo;
    FState->Doc = Documento;
}

char TSwedaSTXSim::Documento() const {
    SIM_LOCK;
    return FState->Doc;
}

void TSwedaSTXSim::SetPouco(bool pouco) {
    SIM_LOCK;
    FState->Pouco = pouco;
}

void TSwedaSTXSim::SetFimPapel(bool fim) {
    SIM_LOCK;
    FState->FimPapel = fim;
}

void TSwedaSTXSim::SetGaveta(bool aberta) {
    SIM_LOCK;
    FState->Gaveta = aberta;
}

void TSwedaSTXSim::Antes(std::vector<TBlocoExtra> Blocos) {
    SIM_LOCK;
    FState->Antes = std::move(Blocos);
}

// One refusal is held at a time, so a second call replaces one not yet used.
void TSwedaSTXSim::Recusa(const std::string& Prefixo, int Codigo, char Tipo) {
    SIM_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaCodigo = Codigo;
    FState->RecusaTipo = Tipo;
}

void TSwedaSTXSim::CorrompeCheck(int n) {
    SIM_LOCK;
    FState->Corrompe = n;
}

void TSwedaSTXSim::SequenciaErrada() {
    SIM_LOCK;
    FState->SeqErrada = true;
}

void TSwedaSTXSim::ResponderAck(uint8_t byte, int n) {
    SIM_LOCK;
    FState->AckByte = byte;
    FState->AckVezes = n;
}

void TSwedaSTXSim::Lixo(const std::string& bytes) {
    SIM_LOCK;
    FState->Lixo = bytes;
}

void TSwedaSTXSim::SetOcupado(int n, int codigo) {
    SIM_LOCK;
    FState->Ocupado = n;
    FState->StatusCodigo = codigo;
}

void TSwedaSTXSim::SetMudo(bool mudo) {
    SIM_LOCK;
    FState->Mudo = mudo;
}

}  // namespace sim
