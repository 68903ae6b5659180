#include "tests/paf/HttpServidor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace paftest {

HttpServidor::HttpServidor(std::map<std::string, std::string> Paginas) : FPaginas(std::move(Paginas)) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FSocket, 8) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        throw std::runtime_error("servidor HTTP de teste");
    FPorta = ntohs(a.sin_port);
    FThread = std::thread([this] { Roda(); });
}

HttpServidor::~HttpServidor() {
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FThread.join();
}

std::string HttpServidor::URL(const std::string& caminho) const {
    return "http://127.0.0.1:" + std::to_string(FPorta) + caminho;
}

std::vector<std::string> HttpServidor::Pedidos() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FPedidos;
}

void HttpServidor::Roda() {
    for (;;) {
        int c = ::accept(FSocket, nullptr, nullptr);
        if (c < 0) return;
        std::string pedido;
        char buf[4096];
        pollfd p{c, POLLIN, 0};
        while (pedido.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, 2000) > 0) {
            ssize_t r = ::read(c, buf, sizeof buf);
            if (r <= 0) break;
            pedido.append(buf, static_cast<size_t>(r));
        }
        std::string linha = pedido.substr(0, pedido.find(" HTTP/"));
        {
            std::lock_guard<std::mutex> l(FMutex);
            FPedidos.push_back(linha);
        }
        std::string caminho = linha.substr(linha.find(' ') + 1);
        caminho = caminho.substr(0, caminho.find('?'));
        auto it = FPaginas.find(caminho);
        std::string resp = it == FPaginas.end()
                               ? "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                               : "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                                     "\r\n\r\n" + it->second;
        size_t enviado = 0;
        while (enviado < resp.size()) {
            ssize_t w = ::write(c, resp.data() + enviado, resp.size() - enviado);
            if (w <= 0) break;
            enviado += static_cast<size_t>(w);
        }
        ::close(c);
    }
}

}  // namespace paftest
