// The station's days after its first one, through the real program on a demo folder, the
// clock moved from outside the program (libfaketime): the next calendar day, days left
// without their Z, the month's and the year's end, and power cuts (SIGKILL) in the middle
// of the day's close and of the start's Z. What the days left is checked in the printer's
// journal, the data base and the files, against what was sold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/pos/PastaDemoReal.h"
#include "tests/pos/ProgramaReal.h"

namespace {

namespace fs = std::filesystem;

size_t Vezes(const std::string& texto, const std::string& trecho) {
    size_t n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size())) ++n;
    return n;
}

// libfaketime, as Debian installs it.
std::string Faketime() {
    for (const char* c : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
        if (fs::exists(c)) return c;
    return {};
}

// The year after this one: every day of the test lies after the real clock.
int AnoSeguinte() {
    const std::time_t agora = std::time(nullptr);
    return std::localtime(&agora)->tm_year + 1900 + 1;
}

const char* const kMain = "@Emissor de Cupom Fiscal - versão 1.0.0\n";

const char* const kLogin =
    "@Login\n"
    "admin\n"
    "n0v4s3nh4\n";

const char* const kLiberacao =
    "@Liberação\n"
    "admin\n"
    "n0v4s3nh4\n";

// A coupon of one water (2,50) paid in cash, back on the main window.
const std::string kVendeAgua = std::string(
                                   "[Emitir Doc. Fiscal]\n"
                                   "@Emissão de Cupom Fiscal\n"
                                   "4\n"
                                   "@Identificação do Cliente\n"
                                   "<F2>\n"
                                   "@Emissão de Cupom Fiscal\n"
                                   "?2,50\n"
                                   "<F4>\n"
                                   "@Fechamento do Cupom\n"
                                   "<F1>\n"
                                   "@Valor da Forma de Pagamento\n"
                                   "2,50\n"
                                   "@Emissão de Cupom Fiscal\n"
                                   "?Caixa Livre\n"
                                   "<ESC>\n"
                                   "<ENTER>\n") +
                               kMain;

// The till closed with the cash counted, then "Fechar Jornada" released.
std::string FechaCaixaEJornada(const std::string& dinheiro) {
    return std::string("[Fechar o Caixa]\n") + kLiberacao + "@Fechamento de Caixa\n" + dinheiro +
           "\n"
           "0,00\n"
           "0,00\n"
           "0,00\n"
           "?Confirma o fechamento do caixa aberto para ADMIN\n"
           "<ENTER>\n" +
           kMain + "[Rel. Fechamento]\n" + kMain +
           "{Menu PAF-ECF>Movimentação de Caixa>Fechar Jornada}\n"
           "@Confirmação\n"
           "<ENTER>\n" +
           kLiberacao;
}

// The month's tank stock, both tanks typed in.
const char* const kEstoqueTanques =
    "@Estoque Fisico\n"
    "<ENTER>\n"
    "@Estoque Fsico\n"
    "14000\n"
    "@Estoque Fisico\n"
    "<DOWN>\n"
    "<ENTER>\n"
    "@Estoque Fsico\n"
    "11000\n"
    "@Estoque Fisico\n"
    "<ESC>\n";

// A box of the kind shown with the text, closed.
std::string Caixa(const std::string& tipo, const std::string& texto) { return "@" + tipo + "\n?" + texto + "\n<ENTER>\n"; }

const std::string kPendente = "Há redução Z pendente e será Emitida agora!";

class VidaDoPosto : public testsupport::PastaDemoReal {
protected:
    VidaDoPosto() { matarAoParar = true; }
    // A session on the day and time given ("yyyy-mm-dd hh:mm:ss"), the clock moved by libfaketime.
    testsupport::ResultadoPrograma Dia(const std::string& nome, const std::string& quando, const std::string& roteiro,
                                       const std::function<bool()>& matarQuando = {}) {
        return Sessao(nome, roteiro,
                      {{"LD_PRELOAD", Faketime()}, {"FAKETIME", "@" + quando}, {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}},
                      matarQuando);
    }
    static void SemErro(const testsupport::ResultadoPrograma& r) {
        EXPECT_EQ(r.codigo, 0) << r.erros;
        EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
    }
    std::string Arquivo(const std::string& nome) { return testsupport::LeArquivo(pasta.File(nome)); }
    // The movement file of a day ("ddmmyyyy") of the demo's printer.
    static std::string NomeMovimento(const std::string& dia) { return "000000OFISCAL0000001" + dia + ".TXT"; }
    std::string Movimento(const std::string& dia) { return Arquivo(NomeMovimento(dia)); }
    // The Z's XML file written and marked done in the chain's note, whose movement file is
    // still to be made: the program shows the XML file's box.
    bool XmlFeito(const std::string& xml) {
        const std::string nota = Arquivo("ReducaoZPendente.ini");
        return fs::exists(xml) && nota.find("[MOVIMENTO]") != std::string::npos && nota.find("[XML]") == std::string::npos;
    }
    // The boxes of the chain's files: a Bloco X file, the movement file of a day.
    std::string XmlGerado(const std::string& nome) {
        return Caixa("Informação", "Arquivo XML de redução gerado: " + pasta.File(nome));
    }
    std::string MovimentoCriado(const std::string& dia) {
        return Caixa("Aviso", "Arquivo de movimento criado em: " + pasta.File(NomeMovimento(dia)));
    }
};

// The controller's command file made a pipe the test serves: each time the program reads it,
// it finds it empty, until the day's encerrante report has begun on the printer; then the
// program is left waiting inside that report, where a power cut finds it.
class PistaQueSegura {
public:
    // `pulados`: the encerrante reports let through first.
    PistaQueSegura(const std::string& pista, const std::string& diario, size_t pulados) : FPista(pista) {
        fs::remove(pista);
        EXPECT_EQ(::mkfifo(pista.c_str(), 0600), 0);
        const size_t antes = Vezes(testsupport::LeArquivo(diario), "CONTROLE DE ENCERRANTES") + pulados;
        FServidor = std::thread([this, diario, antes] {
            while (!FPara) {
                const int fd = ::open(FPista.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                if (Vezes(testsupport::LeArquivo(diario), "CONTROLE DE ENCERRANTES") > antes) {
                    FPreso = true;
                    while (!FPara) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ::close(fd);
            }
        });
    }
    ~PistaQueSegura() {
        FPara = true;
        FServidor.join();
        fs::remove(FPista);
        std::ofstream(FPista).close();
    }
    bool Preso() const { return FPreso; }

private:
    std::string FPista;
    std::atomic<bool> FPara{false}, FPreso{false};
    std::thread FServidor;
};

TEST_F(VidaDoPosto, DiasMesesAnoEQuedasNoFechamento) {
    ASSERT_FALSE(Faketime().empty()) << "libfaketime (pacote faketime) não instalada";
    // The station's certificate in the user's store, for the Bloco X files.
    IniciaSefaz();
    ParaSefaz();
    const std::string a = std::to_string(AnoSeguinte()), b = std::to_string(AnoSeguinte() + 1);

    // 29/12: the first login, the till opened with 100,00, a water sold, the till closed
    // and the day's Z.
    SemErro(Dia("d1", a + "-12-29 09:00:00",
                testsupport::kPrimeiroLogin + std::string(kMain) +
                    "[Abrir o Caixa]\n"
                    "@Abre caixa\n"
                    "<DOWN>\n"
                    "<TAB>\n"
                    "100\n" +
                    kMain + kVendeAgua + FechaCaixaEJornada("102,50") + XmlGerado("REDUCAO_2912" + a + ".xml") +
                    MovimentoCriado("2912" + a) + kMain +
                    "# the Menu Fiscal's X reading after the Z\n"
                    "{Menu PAF-ECF>Opções do ECF>Menu Fiscal}\n"
                    "@Menu Fiscal\n"
                    "[LX]\n"
                    "@Menu Fiscal\n"
                    "<ESC>\n" +
                    kMain + "<F10>\n"));
    EXPECT_EQ(Valor("select count(*) from registro60m"), "1");
    {
        const std::string diario = Diario();
        const size_t z = diario.rfind("REDUCAO Z");
        ASSERT_NE(z, std::string::npos);
        EXPECT_NE(diario.find("LEITURA X", z), std::string::npos) << diario.substr(z);
    }

    // 30/12: the program opens the day by itself (Leitura X, supply of 0,01, the till), a
    // water sold, the till closed; the power fails while the encerrante report before the Z
    // is printing.
    {
        // (the day's opening printed one already)
        PistaQueSegura pista(pasta.File("pista.txt"), pasta.File("impressora.txt"), 1);
        Dia("d2", a + "-12-30 09:00:00",
            kLogin + std::string(kMain) + kVendeAgua + FechaCaixaEJornada("2,51") + "@Nunca\n",
            [&pista] { return pista.Preso(); });
        ASSERT_TRUE(pista.Preso());
    }
    EXPECT_NE(Arquivo("BrioECF001.INI").find("Estado=5"), std::string::npos);  // left inside the report
    EXPECT_EQ(Valor("select count(*) from registro60m"), "1");
    // The program again: the report left open is closed at the start, and "Fechar Jornada"
    // goes straight to its Z; the power fails again while the Z's XML file is announced
    // (the Z made and stored, its movement file not yet written).
    const std::string xml30 = pasta.File("REDUCAO_3012" + a + ".xml");
    Dia("d2b", a + "-12-30 10:00:00",
        kLogin + std::string(kMain) +
            "{Menu PAF-ECF>Movimentação de Caixa>Fechar Jornada}\n"
            "@Confirmação\n"
            "<ENTER>\n" +
            kLiberacao + "@Informação\n@Nunca\n",
        [&] { return XmlFeito(xml30); });
    EXPECT_TRUE(fs::exists(xml30));
    EXPECT_EQ(Valor("select count(*) from registro60m"), "2");
    EXPECT_TRUE(Movimento("3012" + a).empty());

    // 31/12, the month's and the year's last day: the start writes the movement file of the
    // 30th and opens the day; a water sold, the till closed, and "Fechar Jornada" takes the
    // tank stock before the Z and writes the month's Bloco X stock file.
    SemErro(Dia("d3", a + "-12-31 09:00:00",
                kLogin + MovimentoCriado("3012" + a) + kMain + kVendeAgua + FechaCaixaEJornada("2,51") +
                    kEstoqueTanques + XmlGerado("ESTOQUE_3112" + a + ".xml") + XmlGerado("REDUCAO_3112" + a + ".xml") +
                    MovimentoCriado("3112" + a) + kMain + "<F10>\n"));

    // 01/01 of the next year: the day opens by itself, a water sold; the program ends with the
    // till open and no Z.
    SemErro(Dia("d4", b + "-01-01 09:00:00", kLogin + std::string(kMain) + kVendeAgua + "<F10>\n"));

    // 31/01: the start makes the Z left pending; the power fails while its XML file is announced.
    const std::string xml3101 = pasta.File("REDUCAO_3101" + b + ".xml");
    Dia("d5", b + "-01-31 09:00:00", kLogin + Caixa("Aviso", kPendente) + "@Informação\n@Nunca\n",
        [&] { return XmlFeito(xml3101); });
    EXPECT_TRUE(fs::exists(xml3101));
    EXPECT_EQ(Valor("select count(*) from registro60m"), "4");
    // The program again: the Z's movement file written, the day opened (yesterday's till
    // closed and a new one opened), a water sold; the month's last day ends without its Z.
    SemErro(Dia("d5b", b + "-01-31 10:00:00", kLogin + MovimentoCriado("0101" + b) + kMain + kVendeAgua + "<F10>\n"));

    // 01/02: the start makes the month's last Z with the tank stock and the month's stock
    // file before it, then opens the day with the stock report; a water sold.
    SemErro(Dia("d6", b + "-02-01 09:00:00",
                kLogin + Caixa("Aviso", kPendente) + kEstoqueTanques + XmlGerado("ESTOQUE_0102" + b + ".xml") +
                    XmlGerado("REDUCAO_0102" + b + ".xml") + MovimentoCriado("3101" + b) + kMain + kVendeAgua +
                    "<F10>\n"));

    const std::string diario = Diario();
    // Five Z, each once, their counters and grand totals going on across the month and the year.
    EXPECT_EQ(Vezes(diario, "REDUCAO Z"), 5u) << diario;
    size_t z = 0;
    const std::vector<std::string> dias = {"2912" + a, "3012" + a, "3112" + a, "0101" + b, "3101" + b};
    // Each Z's Bloco X file: named by the day of the close ("Fechar Jornada") or of the start.
    const std::vector<std::string> xmls = {"2912" + a, "3012" + a, "3112" + a, "3101" + b, "0102" + b};
    EXPECT_EQ(Valor("select count(*) from registro60m"), "5");
    EXPECT_EQ(Valor("select count(distinct contador_reducao) from registro60m"), "5");
    for (int crzN = 1; crzN <= 5; ++crzN) {
        const std::string crz = std::to_string(crzN);
        const std::string dia = dias[static_cast<size_t>(crzN - 1)];
        SCOPED_TRACE("Z " + crz + " de " + dia);
        z = diario.find("REDUCAO Z", z + 1);
        ASSERT_NE(z, std::string::npos);
        EXPECT_NE(diario.substr(z, diario.find("N.Serie", z) - z).find("Reducoes Z:                                 000" + crz),
                  std::string::npos)
            << diario.substr(z);
        // In cents: the day's water, and the grand total of every day's.
        EXPECT_EQ(Valor("select cast(venda_bruta * 100 as integer) from registro60m where contador_reducao = " + crz),
                  "250");
        EXPECT_EQ(Valor("select cast(grande_total * 100 as integer) from registro60m where contador_reducao = " + crz),
                  std::to_string(250 * crzN));
        EXPECT_EQ(Valor("select extract(day from data_movimento) * 1000000 + extract(month from data_movimento) * "
                        "10000 + extract(year from data_movimento) from registro60m where contador_reducao = " +
                        crz),
                  std::to_string(std::stoi(dia)));
        // The day's one coupon falls inside its Z, and its movement file holds it once, signed.
        const std::string coo = Valor("select p.coo from pedido p, registro60m r where r.contador_reducao = " + crz +
                                      " and p.confirmada = 'S' and p.coo between r.coo_inicial and r.coo_final");
        ASSERT_FALSE(coo.empty());
        const std::string movimento = Movimento(dia);
        EXPECT_EQ(Vezes(movimento, "\r\nR04"), 1u) << movimento;
        EXPECT_NE(movimento.find(std::string(9 - coo.size(), '0') + coo + dia.substr(4) + dia.substr(2, 2) +
                                 dia.substr(0, 2)),
                  std::string::npos)
            << coo << "\n"
            << movimento;
        EXPECT_NE(movimento.find("\r\nEAD"), std::string::npos);
        const std::string xml = Arquivo("REDUCAO_" + xmls[static_cast<size_t>(crzN - 1)] + ".xml");
        for (const std::string& campo :
             {"<DataReferencia>" + dia.substr(4) + "-" + dia.substr(2, 2) + "-" + dia.substr(0, 2) + "</DataReferencia>",
              "<CRZ>" + crz + "</CRZ>", std::string("<VendaBrutaDiaria>2,50</VendaBrutaDiaria>")})
            EXPECT_NE(xml.find(campo), std::string::npos) << campo << "\n" << xml;
    }
    // Six coupons sold, one each day.
    EXPECT_EQ(Valor("select count(*) from pedido where confirmada = 'S' and cancelado = 'N'"), "6");
    // Each month's Bloco X stock file, whichever way its last Z was made, and no other.
    for (const auto& [nome, mes] : {std::pair{"ESTOQUE_3112" + a, a + "-12"}, std::pair{"ESTOQUE_0102" + b, b + "-01"}}) {
        const std::string estoque = Arquivo(nome + ".xml");
        EXPECT_NE(estoque.find("<DataReferenciaInicial>" + mes + "-01</DataReferenciaInicial>"), std::string::npos)
            << nome << "\n"
            << estoque;
        EXPECT_NE(estoque.find("<DataReferenciaFinal>" + mes + "-31</DataReferenciaFinal>"), std::string::npos)
            << nome;
    }
    size_t estoques = 0;
    for (const auto& f : fs::directory_iterator(pasta.Path())) estoques += f.path().filename().string().starts_with("ESTOQUE_");
    EXPECT_EQ(estoques, 2u);
    // Every day after the first opened with its Leitura X, its supply of 0,01 and its till.
    EXPECT_EQ(Valor("select count(*) from caixa_mov where historico = 'ABERTURA AUTOMATICA'"), "5");
    EXPECT_EQ(Valor("select count(*) from caixa_mov where historico = 'FECHAMENTO AUTOMATICO'"), "2");
    // The report cut by the power failure (after the one of the day's opening) was closed
    // before anything else was printed.
    const size_t abertura =
        diario.find("CONTROLE DE ENCERRANTES", diario.find("Reducoes Z:                                 0001"));
    ASSERT_NE(abertura, std::string::npos);
    const size_t corte = diario.find("CONTROLE DE ENCERRANTES", abertura + 1);
    ASSERT_NE(corte, std::string::npos);
    EXPECT_LT(diario.find("N.Serie", corte), diario.find("CONTROLE DE ENCERRANTES", corte + 1)) << diario.substr(corte);
    // After the month's last Z made at the start, the day opens as any other, with the
    // stock report.
    const size_t zFimMes = diario.find("Reducoes Z:                                 0005");
    ASSERT_NE(zFimMes, std::string::npos);
    const size_t lx = diario.find("LEITURA X", zFimMes);
    const size_t suprimento = diario.find("SUPRIMENTO", lx);
    const size_t estoque = diario.find("ESTOQUE FISICO DE COMBUST", suprimento);
    EXPECT_NE(lx, std::string::npos);
    EXPECT_NE(suprimento, std::string::npos);
    EXPECT_NE(estoque, std::string::npos) << diario.substr(zFimMes);
    // Nothing of a chain left half done.
    EXPECT_FALSE(fs::exists(pasta.File("ReducaoZPendente.ini")));
    for (const auto& f : fs::directory_iterator(pasta.Path()))
        EXPECT_FALSE(f.path().string().ends_with(".tmp")) << f.path();
}

}  // namespace
