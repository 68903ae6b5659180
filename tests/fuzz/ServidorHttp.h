/*
 * Serves one fixed reply at a time from a thread of its own. The constructor opens the listening
 * socket and starts the loop; Corpo sets what the next replies carry, and Url gives the address to
 * ask. The body and its type pass between the two threads under a mutex, and an atomic flag tells
 * the loop to end. Connections are handled one after another.
 */
#pragma once
// A plain HTTP server on loopback for the targets whose input is a web service's reply: each
// request is read up to its blank line (and its body, by its length) and answered with the
// current body, then the connection is closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace fuzz {

class TServidorHttp {
public:
    TServidorHttp() {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(FSocket, 8) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            std::abort();
        // The address was bound with port 0, so the system picked a free port; getsockname wrote
        // it back into the structure, in network byte order.
        FPorta = ntohs(a.sin_port);
        FLaco = std::thread([this] { Laco(); });
    }
    ~TServidorHttp() {
        // The flag is raised before the socket is shut down: the accept4 that this wakes fails,
        // and the loop must then find the flag set or join would wait on.
        FFim = true;
        ::shutdown(FSocket, SHUT_RDWR);
        ::close(FSocket);
        FLaco.join();
    }
    std::string Url(const std::string& caminho = "/") const {
        return "http://127.0.0.1:" + std::to_string(FPorta) + caminho;
    }
    void Corpo(const std::string& corpo, const std::string& tipo = "text/plain") {
        std::lock_guard<std::mutex> g(FTrava);
        FCorpo = corpo;
        FTipo = tipo;
    }

private:
    void Laco() {
        while (!FFim) {
            const int c = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string pedido;
            char buf[4096];
            size_t fimCabecalho = std::string::npos;
            while (fimCabecalho == std::string::npos) {
                const ssize_t r = ::read(c, buf, sizeof buf);
                if (r <= 0) break;
                pedido.append(buf, static_cast<size_t>(r));
                // The whole text is searched after each read, because the blank line may arrive
                // split over two reads.
                fimCabecalho = pedido.find("\r\n\r\n");
            }
            if (fimCabecalho != std::string::npos) {
                size_t tamanho = 0;
                const size_t p = pedido.find("Content-Length:");
                // The 15 skips the name and its colon. A match beyond the header's end is body
                // text and does not count; without the header the length stays 0.
                if (p != std::string::npos && p < fimCabecalho) tamanho = std::strtoul(pedido.c_str() + p + 15, nullptr, 10);
                while (pedido.size() < fimCabecalho + 4 + tamanho) {
                    const ssize_t r = ::read(c, buf, sizeof buf);
                    if (r <= 0) break;
                    pedido.append(buf, static_cast<size_t>(r));
                }
                std::string corpo, tipo;
                {
                    // Both strings are copied under one lock, so a reply never pairs a new body
                    // with an old type, and Corpo need not wait for the sending.
                    std::lock_guard<std::mutex> g(FTrava);
                    corpo = FCorpo;
                    tipo = FTipo;
                }
                const std::string resposta = "HTTP/1.1 200 OK\r\nContent-Type: " + tipo +
                                             "\r\nContent-Length: " + std::to_string(corpo.size()) +
                                             "\r\nConnection: close\r\n\r\n" + corpo;
                for (size_t feito = 0; feito < resposta.size();) {
                    // MSG_NOSIGNAL turns a client that has already hung up into an error return
                    // instead of a SIGPIPE that would end the process.
                    const ssize_t w = ::send(c, resposta.data() + feito, resposta.size() - feito, MSG_NOSIGNAL);
                    if (w <= 0) break;
                    feito += static_cast<size_t>(w);
                }
            }
            ::close(c);
        }
    }

    int FSocket = -1;
    int FPorta = 0;
    std::atomic<bool> FFim{false};
    std::mutex FTrava;
    std::string FCorpo, FTipo = "text/plain";
    std::thread FLaco;
};

}  // namespace fuzz
