/*
 * Answers a till through files: a worker thread polls the send folder for three known names,
 * removes each request it finds, builds the answer and puts it into the answer folder. Impl::Roda
 * drives that loop, Responde logs the request and composes the text, and Escreve publishes it. The
 * public setters change what later answers contain and share the mutex in Impl with the worker.
 * The constructor must fill in the folders before it starts the thread, and the destructor stops
 * and joins it.
 */
#include "sim/VidaLinkSim.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace sim {

namespace fs = std::filesystem;

namespace {

// Keeps the last n characters or fills on the left, so a value too wide loses its leading digits:
// Num(1000, 7) is "0001000", but Num(100, 2) is "00".
std::string Direita(const std::string& s, size_t n, char c = '0') {
    return s.size() >= n ? s.substr(s.size() - n) : std::string(n - s.size(), c) + s;
}
std::string Esquerda(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' ');
}
std::string Num(long v, size_t n) { return Direita(std::to_string(v), n); }

}  // namespace

struct TVidaLinkSim::Impl {
    // Set before the thread starts and not changed later, so the worker reads them without the
    // lock.
    fs::path envio, resposta;
    mutable std::mutex m;
    std::map<std::string, Autorizacao> autorizacoes;
    std::vector<std::string> pedidos;
    std::vector<std::string> comprovante{"VIDALINK - COMPROVANTE", "AUTORIZACAO APROVADA"};
    bool sequenciaErrada = false, brancos = false, mudo = false;
    std::string recusa;
    std::atomic<bool> fim{false};
    std::thread th;

    void Escreve(const std::string& nome, const std::string& texto) {
        const fs::path tmp = resposta / (nome + ".tmp");
        {
            // The inner block closes the stream, and so flushes it, before the rename makes the
            // file visible under its final name.
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << texto;
        }
        std::error_code ec;
        // The error_code form keeps a failed rename from throwing out of the worker thread.
        fs::rename(tmp, resposta / nome, ec);
    }

    // Reads the fault settings, so the caller must hold m. With a four-digit sequence the header
    // is 48 characters: 4 + 2 + 2 + 40.
    std::string Cabecalho(const std::string& seqPedido, const std::string& funcao) const {
        std::string seq = seqPedido;
        // "0007" becomes "0008" and "9999" wraps to "0000", which keeps the field four digits
        // wide.
        if (sequenciaErrada) seq = seq == "9999" ? "0000" : Num(std::stol(seq.empty() ? "0" : seq) + 1, 4);
        const std::string codigo = recusa.empty() ? "OK" : "NK";
        return seq + funcao + codigo + Esquerda(recusa.empty() ? "TRANSACAO APROVADA" : recusa, 40);
    }

    std::string Responde(const std::string& nome, const std::string& texto) {
        std::lock_guard<std::mutex> lock(m);
        pedidos.push_back(texto);
        const std::string seq = texto.substr(0, 4);
        if (nome == "TesteDeAtividade.txt") return Cabecalho(seq, "11") + "\r\n";
        if (nome == "Consulta.txt") {
            // The authorization follows four characters of sequence and two of function; a shorter
            // request yields an empty key.
            const std::string aut = texto.size() >= 18 ? texto.substr(6, 12) : std::string();
            const auto it = autorizacoes.find(aut);
            if (it == autorizacoes.end() && recusa.empty())
                return seq + "12" + "NK" + Esquerda("AUTORIZACAO NAO ENCONTRADA", 40) + "\r\n";
            std::string r = Cabecalho(seq, "12");
            if (it == autorizacoes.end()) return r + "\r\n";
            r += Esquerda(aut, 12) + Esquerda("12345678000195", 14) + Esquerda("PLANO01", 8) +
                 Esquerda("CONV0001", 30) + Esquerda(it->second.conveniado, 40) + "1\r\n";
            for (const Medicamento& md : it->second.medicamentos) {
                // A line is 67 characters: 13 + 2 + six prices of 7 + two fixed numbers of 5.
                // Quantity 2 at 1000 cents starts with the EAN, "02" and three times "0001000".
                std::string l = Esquerda(md.ean, 13) + Num(md.quantidade, 2) + Num(md.precoVenda, 7) +
                                Num(md.precoVenda, 7) + Num(md.precoVenda, 7) + Num(md.precoAReceber, 7) +
                                Num(md.valorSubsidio, 7) + Num(md.valorReembolso, 7) + Num(2500, 5) + Num(7500, 5);
                if (brancos) l = "   " + l + "  ";
                r += l + "\r\n";
            }
            return r;
        }
        // "Venda.txt": the receipt on the second line.
        std::string r = Cabecalho(seq, "13") + "\r\n";
        // Two lines "A" and "B" travel as "A@B"; an empty receipt leaves the second line empty.
        std::string junto;
        for (size_t i = 0; i < comprovante.size(); ++i) junto += (i ? "@" : "") + comprovante[i];
        return r + junto + "\r\n";
    }

    void Roda() {
        while (!fim) {
            for (const char* nome : {"TesteDeAtividade.txt", "Consulta.txt", "Venda.txt"}) {
                const fs::path p = envio / nome;
                std::error_code ec;
                if (!fs::exists(p, ec)) continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the till finishes its write
                std::ifstream in(p, std::ios::binary);
                std::ostringstream ss;
                ss << in.rdbuf();
                in.close();
                // Removed before the answer is written, so an answer does not appear while its own
                // request still lies there.
                fs::remove(p, ec);
                bool calado;
                {
                    // Read in a lock of its own, because Responde takes the same non-recursive
                    // mutex. Silenced requests are still logged.
                    std::lock_guard<std::mutex> lock(m);
                    calado = mudo;
                }
                const std::string resp = Responde(nome, ss.str());
                if (!calado) Escreve(nome, resp);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TVidaLinkSim::TVidaLinkSim(const std::string& pastaEnvio, const std::string& pastaResposta) : d(new Impl) {
    d->envio = pastaEnvio;
    d->resposta = pastaResposta;
    fs::create_directories(d->envio);
    fs::create_directories(d->resposta);
    // Started last: the worker uses both folders at once, and a folder that cannot be made throws
    // before a thread exists.
    d->th = std::thread([this] { d->Roda(); });
}

TVidaLinkSim::~TVidaLinkSim() {
    d->fim = true;
    // The worker sees the flag only between passes, so this waits for the current pass. Impl must
    // outlive the thread.
    if (d->th.joinable()) d->th.join();
}

void TVidaLinkSim::Autoriza(const std::string& autorizacao12, Autorizacao a) {
    // The key is compared whole with 12 characters of the request, so leading zeros count. A
    // repeated number replaces the earlier entry.
    std::lock_guard<std::mutex> lock(d->m);
    d->autorizacoes[autorizacao12] = std::move(a);
}
void TVidaLinkSim::SetSequenciaErrada(bool v) {
    std::lock_guard<std::mutex> lock(d->m);
    d->sequenciaErrada = v;
}
void TVidaLinkSim::SetBrancosNasLinhas(bool v) {
    std::lock_guard<std::mutex> lock(d->m);
    d->brancos = v;
}
void TVidaLinkSim::SetRecusa(const std::string& mensagem) {
    std::lock_guard<std::mutex> lock(d->m);
    d->recusa = mensagem;
}
void TVidaLinkSim::SetMudo(bool v) {
    std::lock_guard<std::mutex> lock(d->m);
    d->mudo = v;
}
void TVidaLinkSim::SetComprovante(const std::vector<std::string>& linhas) {
    std::lock_guard<std::mutex> lock(d->m);
    d->comprovante = linhas;
}
std::vector<std::string> TVidaLinkSim::Pedidos() const {
    std::lock_guard<std::mutex> lock(d->m);
    return d->pedidos;
}

}  // namespace sim
