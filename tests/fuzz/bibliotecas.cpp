// A real printer driver (DRIVER, chosen when the target is built) calling the stand-in of its
// maker's run-time library (sim/dll), whose every call takes its outputs from the input: the
// code it returns and the bytes it writes into its buffer or its file (the list of outputs of
// sim/dll/MemoriaSim.h). The driver reads them back as it reads the library's: the Epson and
// ESC/ECF drivers talk to the printer through the library (its reply buffers), the others make
// their memory files with it (codes, version text, files made or not), active on their
// simulated printer, to which they hand the port over and from which they take it back.
// Whatever the library gives, the driver must end in one of the component's own errors.
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FuzzComum.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFClass.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDrivers.h"
#include "platform/device/BrioDevice.h"
#include "platform/dll/Dll.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "sim/BematechSim.h"
#include "sim/DarumaSim.h"
#include "sim/FiscNETSim.h"
#include "sim/PtyPeer.h"
#include "sim/SwedaSTXSim.h"
#include "sim/SwedaSim.h"

#include <sys/syscall.h>
#include <unistd.h>

#define EPSON 0
#define ESCECF 1
#define BEMATECH 2
#define DARUMA 3
#define SWEDA 4
#define SWEDASTX 5
#define FISCNET 6

namespace {

std::thread::id gPrincipal;

}  // namespace

// The drivers wait for the printer to settle around each library call (up to a second); there is
// no printer here, so the fuzzed thread does not wait. Other threads (libFuzzer's) sleep as asked.
extern "C" int nanosleep(const struct timespec* pedido, struct timespec* resto) {
    if (std::this_thread::get_id() == gPrincipal) return 0;
    return static_cast<int>(syscall(SYS_nanosleep, pedido, resto));
}

namespace {

struct TBiblioteca {
    const char* Arquivo;
    const char* Prefixo;
};

#if DRIVER == EPSON || DRIVER == ESCECF
const std::vector<TBiblioteca> kBibliotecas = {{"InterfaceEpson.dll", "InterfaceEpsonSim"}};
#elif DRIVER == BEMATECH
const std::vector<TBiblioteca> kBibliotecas = {{"Bemafi32.dll", "Bemafi32Sim"}};
#elif DRIVER == DARUMA
const std::vector<TBiblioteca> kBibliotecas = {{"DarumaFrameWork.dll", "DarumaFrameWorkSim"}};
#elif DRIVER == SWEDA || DRIVER == SWEDASTX
const std::vector<TBiblioteca> kBibliotecas = {{"CONVECF.DLL", "CONVECFSim"}, {"Swmfd.dll", nullptr}};
#elif DRIVER == FISCNET
// The printer's maker (the input's first byte) chooses the libraries that take the outputs.
const std::vector<TBiblioteca> kBibliotecas = {
    {"Elgin.dll", "ElginSim"}, {"DLLG2_Gerador.dll", "DLLG2_GeradorSim"}, {"Leitura.dll", "LeituraSim"},
    {"ATO17.dll", "ATO17Sim"}};
#endif

// The stand-ins copied into a folder of the target's own, which is also the program's folder
// (the drivers write the libraries' settings files there).
struct TAmbiente {
    std::string Pasta;
    std::vector<std::unique_ptr<dll::TBiblioteca>> Libs;

    TAmbiente() : Pasta(fuzz::PastaPropria("bibliotecas")) {
        rtl::SetApplicationPath(Pasta);
        for (const TBiblioteca& b : kBibliotecas) {
            std::filesystem::copy_file(std::string(PASTA_DLL) + b.Arquivo, Pasta + b.Arquivo);
            auto lib = std::make_unique<dll::TBiblioteca>();
            lib->Carregar(b.Arquivo, Pasta);
            Libs.push_back(std::move(lib));
        }
        std::filesystem::create_directories(Pasta + "saida");
    }
    // Every stand-in's list of outputs: `dados` for the libraries of the mask (bit n: library
    // n, each with its own copy of the list), none for the others.
    void Saidas(unsigned mascara, const uint8_t* dados, size_t tamanho) {
        for (size_t n = 0; n < kBibliotecas.size(); ++n) {
            if (!kBibliotecas[n].Prefixo) continue;
            const std::string p = kBibliotecas[n].Prefixo;
            const bool esta = (mascara >> n & 1) != 0;
            Libs[n]->Funcao<void (*)()>(p + "_LimpaChamadas")();
            Libs[n]->Funcao<void (*)(const unsigned char*, int)>(p + "_Saidas")(
                esta ? dados : nullptr, esta ? static_cast<int>(tamanho) : 0);
        }
    }
    std::string Arquivo(const std::string& nome) const { return Pasta + "saida/" + nome; }
};

void Prepara(ecf::TBrioECF& ecf, ecf::TBrioECFModelo modelo, const std::string& porta, const std::string& pasta) {
    ecf.SetModelo(modelo);
    ecf.SetPorta(porta);
    ecf.SetTimeOut(1);
    ecf.SetReTentar(false);
    ecf.SetExibeMensagem(false);
    ecf.SetBloqueiaMouseTeclado(false);
    ecf.SetIntervaloAposComando(0);
    ecf.ECF()->SetPathDLL(pasta);
}

// The driver asked what a program asks of an active printer.
void Consultas(ecf::TBrioECF& ecf) {
    fuzz::Recusavel([&] { ecf.Ativar(); });
    for (auto consulta : std::vector<void (*)(ecf::TBrioECF&)>{
             [](ecf::TBrioECF& e) { e.NumSerie(); }, [](ecf::TBrioECF& e) { e.NumCupom(); },
             [](ecf::TBrioECF& e) { e.NumCRZ(); }, [](ecf::TBrioECF& e) { e.GrandeTotal(); },
             [](ecf::TBrioECF& e) { e.DataHora(); }, [](ecf::TBrioECF& e) { e.Estado(); },
             [](ecf::TBrioECF& e) { e.CarregaAliquotas(); }, [](ecf::TBrioECF& e) { e.LerTotaisAliquota(); },
             [](ecf::TBrioECF& e) { e.CarregaFormasPagamento(); },
             [](ecf::TBrioECF& e) { e.DadosUltimaReducaoZ(); }})
        fuzz::Recusavel([&] { consulta(ecf); });
}

// The memory files a program asks of the driver, each on its own.
void Arquivos(ecf::TBrioECFClass& d, const TAmbiente& a) {
    using namespace ecf;
    const rtl::TDateTime ini = rtl::EncodeDate(2026, 12, 1), fim = rtl::EncodeDate(2026, 12, 2);
    const TBrioECFTipoDocumentoSet todos{docTodos};
    const std::string arq = a.Arquivo("memoria.txt");
    fuzz::Recusavel([&] { d.EspelhoMFD_DLL(ini, fim, arq, todos); });
    fuzz::Recusavel([&] { d.EspelhoMFD_DLL(15, 20, arq, todos); });
    for (TBrioECFFinalizaArqMFD f : {finMFD, finMF, finTDM, finSintegra, finSPED, finNFP})
        fuzz::Recusavel([&] { d.ArquivoMFD_DLL(ini, fim, arq, todos, f); });
    fuzz::Recusavel([&] { d.ArquivoMFD_DLL(1, 3, arq, todos, finMFD, tpcCRZ); });
    fuzz::Recusavel([&] { d.ArquivoMFD_DLL(15, 20, arq, todos, finMF, tpcCOO); });
    fuzz::Recusavel([&] { d.ArquivoMF_Binario_DLL(a.Arquivo("memoria.mf")); });
    fuzz::Recusavel([&] { d.ArquivoMFD_Binario_DLL(tdmfdTotal, a.Arquivo("memoria.mfd"), "", ""); });
    fuzz::Recusavel([&] { d.ArquivoMFD_Binario_DLL(tdmfdCOO, a.Arquivo("memoria.mfd"), "15", "20"); });
    fuzz::Recusavel([&] { d.PafMF_GerarCAT52(ini, fim, a.Pasta + "saida", ""); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static TAmbiente* ambiente = [] {
        gPrincipal = std::this_thread::get_id();
        ecf::RegistraDriverEscECF();
        ecf::RegistraDriversFabricantes();
        return new TAmbiente();
    }();
    TAmbiente& a = *ambiente;
#if DRIVER == EPSON || DRIVER == ESCECF
    a.Saidas(1u, dados, tamanho);
    ecf::TBrioECF ecf;
#if DRIVER == EPSON
    Prepara(ecf, ecf::ecfEpson, "DLL", a.Pasta);
    Consultas(ecf);
    Arquivos(*ecf.ECF(), a);
#else
    Prepara(ecf, ecf::ecfEscECF, "USB", a.Pasta);
    dynamic_cast<ecf::TBrioECFEscECF&>(*ecf.ECF()).SetNomeArqMemoria(a.Arquivo("escecf.txt"));
    Consultas(ecf);
#endif
#else
    sim::TPtyPeer peer;
#if DRIVER == FISCNET
    if (tamanho == 0) return 0;
    static const char* const marcas[] = {"ELGIN", "DataRegis", "OUTRA"};
    const size_t marca = dados[0] % 3;
    // Elgin.dll; DLLG2_Gerador.dll; Leitura.dll and ATO17.dll, each with its own copy.
    a.Saidas(marca == 0 ? 1u : marca == 1 ? 2u : 12u, dados + 1, tamanho - 1);
    sim::TFiscNETSim::TConfig cfg;
    cfg.Marca = marcas[marca];
    cfg.Textos = {{"NumeroSerieECF", "EL0123456789"}};
    sim::TFiscNETSim impressora(peer, cfg);
    const ecf::TBrioECFModelo modelo = ecf::ecfFiscNET;
#else
    a.Saidas(1u, dados, tamanho);
#if DRIVER == BEMATECH
    sim::TBematechSim impressora(peer);
    const ecf::TBrioECFModelo modelo = ecf::ecfBematech;
#elif DRIVER == DARUMA
    sim::TDarumaSim impressora(peer, sim::TDarumaSim::famMFD);
    const ecf::TBrioECFModelo modelo = ecf::ecfDaruma;
#elif DRIVER == SWEDA
    sim::TSwedaSim impressora(peer);
    const ecf::TBrioECFModelo modelo = ecf::ecfSweda;
#else
    sim::TSwedaSTXSim impressora(peer);
    const ecf::TBrioECFModelo modelo = ecf::ecfSwedaSTX;
#endif
#endif
    ecf::TBrioECF ecf;
    Prepara(ecf, modelo, peer.SlavePath(), a.Pasta);
    // A pseudo-terminal refuses even parity when the port is opened again.
    ecf.Device()->SetParity(device::TBrioSerialParity::pNone);
    fuzz::Recusavel([&] { ecf.Ativar(); });
    Arquivos(*ecf.ECF(), a);
#endif
    fuzz::Recusavel([&] { ecf.Desativar(); });
    a.Saidas(0u, nullptr, 0);
    return 0;
}
