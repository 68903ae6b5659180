#pragma once
// A small HTTP/1.0 server on loopback for the table downloads: answers GETs of
// the paths it knows (404 otherwise) and keeps the request lines it got.
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace paftest {

class HttpServidor {
public:
    explicit HttpServidor(std::map<std::string, std::string> Paginas);
    ~HttpServidor();
    std::string URL(const std::string& caminho) const;  // "http://127.0.0.1:<port>" + caminho
    std::vector<std::string> Pedidos() const;            // "GET /path?query"

private:
    void Roda();
    std::map<std::string, std::string> FPaginas;
    int FSocket = -1;
    int FPorta = 0;
    mutable std::mutex FMutex;
    std::vector<std::string> FPedidos;
    std::thread FThread;
};

}  // namespace paftest
