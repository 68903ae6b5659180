/*
 * Plays the card payment program at the far end of a file exchange, where requests arrive in one
 * folder and answers leave through another. The constructor starts a thread running Laco, which
 * picks up a request, deletes it and passes it to Atende; that writes the status file and, for
 * operations that need one, an answer built by Resposta. Scripts queued with Proxima choose how an
 * answer goes wrong. Completed answers are logged as pending transactions, which later requests
 * mark as confirmed, undone or cancelled.
 */
#include "sim/TefSim.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace sim {

namespace fs = std::filesystem;

namespace {

// The entry of that name in the folder whatever the case of its letters.
fs::path SemCaixa(const fs::path& pasta, const std::string& nome) {
    std::error_code e;
    // With the error code overload, a folder that cannot be opened counts as an empty one instead
    // of throwing.
    for (const auto& x : fs::directory_iterator(pasta, e)) {
        const std::string n = x.path().filename().string();
        if (n.size() == nome.size() && std::equal(n.begin(), n.end(), nome.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return x.path();
    }
    // With no match the name is used as spelled, for the caller to create or to test for
    // existence.
    return pasta / nome;
}

std::string Le(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Grava(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// The value of the first "NNN-III" line of a request ("" when absent).
std::string Campo(const std::string& pedido, const std::string& chave) {
    std::istringstream in(pedido);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // The value follows a 7-character key and " = ", so in "000-000 = CRT" it starts at index
        // 10. Shorter lines are skipped, which keeps substr within range.
        if (l.compare(0, chave.size(), chave) == 0 && l.size() >= 10) return l.substr(10);
    }
    return {};
}

std::string Agora(const char* formato) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, formato, &tm);
    return buf;
}

}  // namespace

struct TTefSim::Estado {
    mutable std::mutex m;
    mutable std::condition_variable cv;
    // The folders and tipo are set before the thread starts and do not change afterwards, so they
    // are read without the lock.
    fs::path req, resp;
    int tipo = 0;
    bool ativo = true;
    std::deque<Roteiro> roteiros;
    std::string rede = "REDECARD";
    std::vector<std::string> comprovante = {"\"   COMPROVANTE DE CREDITO   \"", "\"REDECARD  VISA\"",
                                            "\"VALOR APROVADO\"", "\"   RECONHECO E PAGAREI   \""};
    int desconto = 0;
    int corte = 0;
    int nsu = 100;
    std::vector<std::string> pedidos, respostas;
    std::vector<Pendente> transacoes;
    std::atomic<bool> fim{false};
    std::thread t;

    void Status(const std::string& op, const std::string& id) {
        Grava(resp / "INTPOS.STS", "000-000 = " + op + "\r\n001-000 = " + id + "\r\n999-999 = 0\r\n");
    }
    void Publica(const std::string& bytes) {
        // Written under another name and then renamed, so the till does not find a half-written
        // INTPOS.001.
        Grava(resp / "INTPOS.tmp", bytes);
        std::error_code e;
        fs::rename(resp / "INTPOS.tmp", resp / "INTPOS.001", e);
        std::lock_guard<std::mutex> g(m);
        respostas.push_back(bytes);
    }
    // Waits until the till removed the answer (up to 10 s) or the simulator ends.
    void AguardaRetirada() {
        for (int i = 0; i < 1000 && !fim && fs::exists(SemCaixa(resp, "INTPOS.001")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void Marca(const std::string& nsuPedido, const std::string& estado) {
        std::lock_guard<std::mutex> g(m);
        // A number that matches no transaction changes nothing.
        for (Pendente& p : transacoes)
            if (p.nsu == nsuPedido) p.estado = estado;
    }

    std::string Resposta(const std::string& op, const std::string& id, const std::string& pedido, const Roteiro& r,
                         int numero) {
        std::string s;
        auto linha = [&s](const char* campo, const std::string& v) { s += std::string(campo) + " = " + v + "\r\n"; };
        const std::string valor = Campo(pedido, "003-000");
        linha("000-000", op);
        linha("001-000", id);
        if (op == "CRT" || op == "CHQ") linha("002-000", Campo(pedido, "002-000"));
        if (!valor.empty()) linha("003-000", valor);
        // A refusal ends here, without transaction number or receipt, although Atende has already
        // used up a number for it.
        if (r.falha == kRecusa) {
            linha("009-000", "05");
            linha("010-000", rede);
            linha("030-000", r.mensagem.empty() ? "TRANSACAO NEGADA" : r.mensagem);
            linha("999-999", "0");
            return s;
        }
        char nsuTexto[16];
        // Number 101 becomes "000101" here, "A000101" in field 013-000 and "90001010000" in
        // 027-000.
        std::snprintf(nsuTexto, sizeof nsuTexto, "%06d", numero);
        linha("009-000", "0");
        linha("010-000", rede);
        linha("011-000", op == "CNC" ? "11" : "10");
        linha("012-000", nsuTexto);
        linha("013-000", "A" + std::string(nsuTexto));
        linha("018-000", "1");
        linha("022-000", Agora("%d%m%Y"));
        linha("023-000", Agora("%H%M%S"));
        linha("027-000", "9" + std::string(nsuTexto) + "0000");
        // A missing or non-numeric value gives 0, which leaves out the amount lines below.
        const long cents = std::strtol(valor.c_str(), nullptr, 10);
        if (tipo == 0 || tipo == 2) {
            if (cents > 0) linha("707-000", std::to_string(cents));
            if (desconto > 0) linha("709-000", std::to_string(desconto));
        } else if (desconto > 0 && cents > 0) {
            // These types get one net amount: 10000 with a discount of 500 sends 9500, where the
            // branch above sends the amount and the discount separately.
            linha("210-081", std::to_string(cents - desconto));
        }
        if (r.falha != kSemComprovante) {
            // The count has to agree with the lines that follow, which are numbered from 029-001.
            linha("028-000", std::to_string(comprovante.size()));
            if (corte > 0) linha("028-001", std::to_string(corte));
            int i = 1;
            for (const std::string& c : comprovante) {
                char idx[16];
                std::snprintf(idx, sizeof idx, "029-%03d", i++);
                linha(idx, c);
            }
            if (r.falha == kViasSeparadas) {
                const char* campos[][2] = {{"710-000", "711"}, {"712-000", "713"}, {"714-000", "715"}};
                const char* textos[] = {"\"VIA CLIENTE\"", "\"VIA ESTABELECIMENTO\"", "\"VIA REDUZIDA\""};
                for (int k = 0; k < 3; ++k) {
                    // Each copy is a count line followed by its single text line, such as 710-000
                    // with "1" and then 711-001.
                    linha(campos[k][0], "1");
                    linha((std::string(campos[k][1]) + "-001").c_str(), textos[k]);
                }
            }
        }
        linha("030-000", op == "CNC" ? "CANCELAMENTO EFETUADO" : "TRANSACAO APROVADA");
        linha("999-999", "0");
        return s;
    }

    void Atende(const std::string& pedido) {
        const std::string op = Campo(pedido, "000-000");
        const std::string id = Campo(pedido, "001-000");
        // The status file goes out before anything else, also for the operations that return below
        // without an answer.
        Status(op, id);
        if (op == "ATV") return;
        if (op == "CNF" || op == "NCN") {
            // These two name an earlier transaction by its number in 012-000; they use up neither
            // a script nor a new number.
            Marca(Campo(pedido, "012-000"), op == "CNF" ? "confirmada" : "desfeita");
            return;
        }
        Roteiro r;
        int numero = 0;
        {
            std::lock_guard<std::mutex> g(m);
            if (!roteiros.empty()) {
                r = roteiros.front();
                roteiros.pop_front();
            }
            // Incremented before use, so the first answer is number 101.
            numero = ++nsu;
        }
        // The status file is already out, so the till sees its request accepted while the answer
        // is late.
        if (r.falha == kAtrasa && r.atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.atrasoMs));
        const std::string resposta = Resposta(op, id, pedido, r, numero);
        switch (r.falha) {
            case kIdentificacaoErrada: {
                // A complete answer with a foreign identification goes first. A request numbered
                // "000000" gets "000001" and others get "000000", so the two differ in each case.
                Publica(Resposta(op, id == "000000" ? "000001" : "000000", pedido, Roteiro{}, numero + 5000));
                // Without this wait the second answer would replace the first before the till had
                // read it.
                AguardaRetirada();
                Publica(resposta);
                break;
            }
            case kTruncada: {
                const size_t corte029 = resposta.find("029-002");
                // Cuts inside the second receipt line, so the file ends in "029-0"; when there is
                // no such line, the first half is kept.
                Publica(resposta.substr(0, corte029 == std::string::npos ? resposta.size() / 2 : corte029 + 5));
                break;
            }
            case kCaiNoMeio: {
                // Written straight to the final name, with half of the text. Clearing ativo then
                // makes Laco ignore requests until SetAtivo(true).
                Grava(resp / "INTPOS.001", resposta.substr(0, resposta.size() / 2));
                std::lock_guard<std::mutex> g(m);
                respostas.push_back(resposta.substr(0, resposta.size() / 2));
                ativo = false;
                return;
            }
            case kSomeAoLer: {
                // Once the till took the receipt and waits for the answer.
                for (int i = 0; i < 1000 && !fim && fs::exists(SemCaixa(resp, "INTPOS.STS")); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Publica(resposta);
                std::this_thread::sleep_for(std::chrono::milliseconds(r.atrasoMs > 0 ? r.atrasoMs : 20));
                std::error_code e;
                // The answer vanishes after atrasoMs, or 20 ms when none is given, and no
                // transaction is logged for it.
                fs::remove(SemCaixa(resp, "INTPOS.001"), e);
                return;
            }
            default: Publica(resposta); break;
        }
        // A refused or truncated answer leaves no transaction pending.
        if (r.falha == kRecusa || r.falha == kTruncada) return;
        std::lock_guard<std::mutex> g(m);
        char nsuTexto[16];
        std::snprintf(nsuTexto, sizeof nsuTexto, "%06d", numero);
        // The lock is already held and is not recursive, so Marca cannot be called here. The
        // cancelled transaction is marked, and the cancellation is then logged as a pending one of
        // its own.
        if (op == "CNC")
            for (Pendente& p : transacoes)
                if (p.nsu == Campo(pedido, "012-000")) p.estado = "cancelada";
        transacoes.push_back({nsuTexto, "pendente"});
    }

    void Laco() {
        while (!fim) {
            bool vivo;
            {
                std::lock_guard<std::mutex> g(m);
                // While inactive the request file stays in the folder, and it is served once the
                // simulator is active again.
                vivo = ativo;
            }
            const fs::path p = SemCaixa(req, "IntPos.001");
            std::error_code e;
            if (vivo && fs::exists(p, e)) {
                const std::string pedido = Le(p);
                // Deleted before it is served, so that the next turn does not take the same
                // request again.
                fs::remove(p, e);
                {
                    std::lock_guard<std::mutex> g(m);
                    pedidos.push_back(pedido);
                }
                // Wakes AguardaPedidos as soon as the request is logged; the answer may not be
                // written yet at that point.
                cv.notify_all();
                Atende(pedido);
                cv.notify_all();
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TTefSim::TTefSim(const std::string& pastaBase, int tipo) : FEstado(std::make_shared<Estado>()) {
    const fs::path base(pastaBase);
    std::error_code e;
    // An existing folder is reused even if its name is in other letter case; only a missing one is
    // created below.
    FEstado->req = SemCaixa(base, "Req");
    FEstado->resp = SemCaixa(base, "Resp");
    fs::create_directories(FEstado->req, e);
    fs::create_directories(FEstado->resp, e);
    FEstado->tipo = tipo;
    // Started last, when the folders and tipo are in place. The captured pointer keeps Estado
    // alive for as long as the loop runs.
    FEstado->t = std::thread([s = FEstado] { s->Laco(); });
}

TTefSim::~TTefSim() {
    // The flag must be set before the join, or the loop would not end. A script's delay is not cut
    // short, so the join can take as long as its atrasoMs.
    FEstado->fim = true;
    if (FEstado->t.joinable()) FEstado->t.join();
}

void TTefSim::Proxima(Roteiro r) {
    std::lock_guard<std::mutex> g(FEstado->m);
    // Scripts are used in the order queued, one for each request other than ATV, CNF and NCN.
    FEstado->roteiros.push_back(std::move(r));
}

void TTefSim::SetAtivo(bool ativo) {
    std::lock_guard<std::mutex> g(FEstado->m);
    FEstado->ativo = ativo;
}

void TTefSim::SetRede(const std::string& rede) {
    std::lock_guard<std::mutex> g(FEstado->m);
    FEstado->rede = rede;
}

void TTefSim::SetComprovante(const std::vector<std::string>& linhas) {
    std::lock_guard<std::mutex> g(FEstado->m);
    FEstado->comprovante = linhas;
}

void TTefSim::SetDesconto(int centavos) {
    std::lock_guard<std::mutex> g(FEstado->m);
    // In cents; 0 leaves the discount fields out of the answer.
    FEstado->desconto = centavos;
}

void TTefSim::SetLinhaCorte(int linhas) {
    std::lock_guard<std::mutex> g(FEstado->m);
    FEstado->corte = linhas;
}

std::vector<std::string> TTefSim::Pedidos() const {
    std::lock_guard<std::mutex> g(FEstado->m);
    return FEstado->pedidos;
}

std::vector<std::string> TTefSim::Respostas() const {
    std::lock_guard<std::mutex> g(FEstado->m);
    return FEstado->respostas;
}

std::vector<TTefSim::Pendente> TTefSim::Transacoes() const {
    std::lock_guard<std::mutex> g(FEstado->m);
    return FEstado->transacoes;
}

bool TTefSim::AguardaPedidos(size_t n, int limiteMs) const {
    std::unique_lock<std::mutex> g(FEstado->m);
    // n counts the requests since the simulator started, not since this call. The result is false
    // when the time runs out first.
    return FEstado->cv.wait_for(g, std::chrono::milliseconds(limiteMs),
                                [&] { return FEstado->pedidos.size() >= n; });
}

}  // namespace sim
