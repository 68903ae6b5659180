// The pharmacy-benefit client's answer files as the till reads them: a thread plays the
// VidaLink programme, answering each request written into the send folder with a part of the
// input (its parts separated by a line "--", each given the request's sequence number, so that
// the reading goes past the header check), for the activity test, the query of an
// authorisation and the sale's confirmation.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "DialogosMudos.h"
#include "FuzzComum.h"
#include "core/unitVidaLink.h"
#include "platform/rtl/Files.h"

namespace {

struct Programa {
    std::string envio, resposta;
    std::mutex m;
    std::vector<std::string> partes;

    void Roda() {
        for (;;) {
            int i = 0;
            for (const char* nome : {"TesteDeAtividade.txt", "Consulta.txt", "Venda.txt"}) {
                const std::string pedido = envio + nome;
                if (rtl::FileExists(pedido)) {
                    std::string texto;
                    try {
                        texto = rtl::ReadFileBytes(pedido);
                    } catch (const std::exception&) {
                        continue;
                    }
                    rtl::DeleteFile(pedido);
                    std::string parte;
                    {
                        std::lock_guard<std::mutex> g(m);
                        if (static_cast<size_t>(i) < partes.size()) parte = partes[static_cast<size_t>(i)];
                    }
                    if (parte.size() >= 4 && texto.size() >= 4) parte.replace(0, 4, texto.substr(0, 4));
                    rtl::WriteFileBytes(resposta + nome, parte);
                }
                ++i;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

Programa& VidaLink() {
    static Programa* p = [] {
        const std::string pasta = fuzz::PastaPropria("vidalink");
        rtl::SetApplicationPath(pasta);
        auto* n = new Programa;
        n->envio = pasta + "ENVIO/";
        n->resposta = pasta + "RESPOSTA/";
        rtl::ForceDirectories(n->envio);
        rtl::ForceDirectories(n->resposta);
        fuzz::InstalaDialogosMudos();
        std::thread([n] { n->Roda(); }).detach();
        return n;
    }();
    return *p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    Programa& p = VidaLink();
    {
        std::vector<std::string> partes(1);
        const std::string texto = fuzz::Texto(dados, tamanho);
        for (size_t i = 0; i < texto.size();) {
            const size_t fim = texto.find("\n--\n", i);
            partes.back() += texto.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
            if (fim == std::string::npos) break;
            partes.emplace_back();
            i = fim + 4;
        }
        std::lock_guard<std::mutex> g(p.m);
        p.partes = partes;
    }
    fuzz::Recusavel([&] {
        TPBMVidaLink cliente;
        cliente.Pasta_Envio = p.envio;
        cliente.Pasta_Resposta = p.resposta;
        cliente.IntervaloMs = 1;
        cliente.TempoLimiteMs = 300;
        if (cliente.VerificaAutorizacao("123456")) cliente.ConfirmaVenda("1", "2", "000000123456");
    });
    return 0;
}
