// The pump controllers' libraries loaded by their Windows names from the
// stand-ins of sim/bombas and driven through the data module and the bindings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/uLibrary.h"
#include "fuel/uConcentradores.h"
#include "fuel/uDmPosto.h"
#include "platform/rtl/Files.h"
#include "tests/fuel/PostoTeste.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// The stand-in's scripting entry points (the same loaded copy the till uses).
struct SimCompanytec {
    SimCompanytec() {
        dll::AdicionaPasta(QUENDOR_SIM_BOMBAS_DIR);
        lib.Carregar("companytec.dll");  // Windows names ignore case
        lib.Funcao<void (*)()>("SimReinicia")();
    }
    ~SimCompanytec() { dll::LimpaPastas(); }
    void Falha(bool on) { lib.Funcao<void (*)(int32_t)>("SimFalhaComunicacao")(on); }
    // The answer is handed over as raw text, so the tests reach the parsing in the data module as
    // well as the read itself.
    void Encerrante(const char* bico, const char* resposta) {
        lib.Funcao<void (*)(const char*, const char*)>("SimDefineEncerrante")(bico, resposta);
    }
    // Date and time are fixed at 10/12/2026 14:35:07, and the binding test expects exactly these
    // texts back.
    void Abastecimento(const char* bico, double litros, double preco, double total, double enc) {
        lib.Funcao<void (*)(const char*, double, double, double, double, const char*, const char*)>(
            "SimAdicionaAbastecimento")(bico, litros, preco, total, enc, "10/12/2026", "14:35:07");
    }
    // The log is one text that grows call by call, each entry closed by a semicolon, so a search
    // for several entries in a row also proves their order.
    std::string Chamadas() { return lib.Funcao<const char* (*)()>("SimChamadas")(); }
    dll::TBiblioteca lib;
};

class Concentrador : public PostoTeste {
protected:
    // The old row is deleted first, so exactly one row of settings exists. The tests use porta 0
    // with an address for the socket, a port number with an empty address for the serial link, and
    // tipo 0 for no controller.
    void Config(int tipo, int porta, const std::string& ip) {
        ConexaoGlobal->ExecuteDirect("delete from config_posto");
        ConexaoGlobal->ExecuteDirect(
            "insert into config_posto (id, porta_cbc, ip_cbc, tipo_cbc, porta_ip_cbc, cbc_identificador, concentrador)"
            " values (1, " + std::to_string(porta) + ", '" + ip + "', " + std::to_string(tipo) + ", 2001, 'N', 0)");
    }
    SimCompanytec sim;
};

TEST_F(Concentrador, TotalizerReadOverTheSocketAndTheSerialLink) {
    struct Caso {
        const char* resposta;
        double esperado;
    };
    // Comma and dot both mark decimals, and blanks around the number are ignored. With two
    // separators the first one marks the fraction, so "7.5,25" reads as 7.525. Text that is no
    // number gives 0 instead of an exception.
    const std::vector<Caso> casos = {
        {"12345,678", 12345.678}, {"  00123.4  ", 123.4}, {"1000", 1000}, {"FALHA", 0}, {" FALHA ", 0},
        {"abc", 0},               {"7.5,25", 7.525},      {"", 0},
    };
    Config(1, 0, "192.168.0.10");
    for (const Caso& c : casos) {
        sim.Encerrante("01", c.resposta);
        EXPECT_DOUBLE_EQ(dm->RetornaEncBicoConcentrador("01"), c.esperado) << "\"" << c.resposta << "\"";
    }
    // Nothing here calls ConectaConcentrador: the first read opens the link itself, and the log
    // shows the opening directly before it.
    EXPECT_NE(sim.Chamadas().find("InicializaSocket(192.168.0.10);LeSTEncerrante(L,01);"), std::string::npos);
    // The link is closed before the settings change, so the next read opens a new one from the new
    // row.
    dm->DesconectaConcentrador();
    EXPECT_NE(sim.Chamadas().find("FechaSocket;"), std::string::npos);

    Config(1, 3, "");
    sim.Encerrante("02", "65432,100");
    EXPECT_DOUBLE_EQ(dm->RetornaEncBicoConcentrador("02"), 65432.1);
    dm->DesconectaConcentrador();
    EXPECT_NE(sim.Chamadas().find("InicializaSerial(3);LeSTEncerrante(L,02);FechaSerial;"), std::string::npos);
    EXPECT_DOUBLE_EQ(dm->RetornaEncBicoConcentrador("09"), 0);  // a nozzle the controller does not know
    // The result is a power of ten to divide by, not a count of places: two digits after the comma
    // give 100, with the trailing blank left out, and no separator gives 1, which leaves the value
    // as it is.
    EXPECT_EQ(TDmPosto::RetornaCasasDecimais("1,50 "), 100);
    EXPECT_EQ(TDmPosto::RetornaCasasDecimais("150"), 1);
}

TEST_F(Concentrador, NoControllerALostLinkOrAMissingLibraryGiveZero) {
    Config(0, 0, "localhost");  // no controller driven
    // An answer is ready for nozzle "01", so the zero below comes from the missing controller and
    // not from an unknown nozzle.
    sim.Encerrante("01", "100,000");
    EXPECT_FALSE(dm->ConectaConcentrador());
    EXPECT_DOUBLE_EQ(dm->RetornaEncBicoConcentrador("01"), 0);
    // The empty log shows that type 0 stops before any call to the library, not after a failed
    // attempt.
    EXPECT_EQ(sim.Chamadas(), "");

    Config(1, 2, "");
    sim.Falha(true);
    EXPECT_FALSE(dm->ConectaConcentrador());
    EXPECT_DOUBLE_EQ(dm->RetornaEncBicoConcentrador("01"), 0);
    // The same data module connects once the link works again, so a refused attempt does not block
    // later ones.
    sim.Falha(false);
    EXPECT_TRUE(dm->ConectaConcentrador());

    // Without the library the connection is refused with the warning.
    TDmPosto semBiblioteca;
    // dm has already connected through the library, so a second data module is used. The list is
    // emptied before its first connection, and its load by name then finds nothing.
    dll::LimpaPastas();
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(semBiblioteca.ConectaConcentrador());
    EXPECT_DOUBLE_EQ(semBiblioteca.RetornaEncBicoConcentrador("01"), 0);
    // There are two warnings because the totalizer read tries to connect again by itself before it
    // gives up with 0.
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Erro ao executar comando de conexão com o concentrador!",
                                                          "Erro ao executar comando de conexão com o concentrador!"}));
    EXPECT_EQ(dialogs->Last().type, ui::TMsgDlgType::mtWarning);
    semBiblioteca.DesconectaConcentrador();
    EXPECT_EQ(dialogs->Last().text, "Erro ao executar comando de desconexão com o concentrador!");
}

TEST_F(Concentrador, DispensingRecordsAndPriceChangesThroughTheBinding) {
    TCompanytec cbc;
    cbc.Carregar();
    ASSERT_TRUE(cbc.InicializaSerial(1));
    EXPECT_TRUE(cbc.Comunica());
    EXPECT_FALSE(cbc.SocketOpen());
    sim.Abastecimento("01", 20.512, 5.79, 118.76, 123477.301);
    sim.Abastecimento("02", 10, 3.99, 39.9, 65442.1);
    // The total is taken from the record and not worked out again: 20.512 x 5.79 is 118.76448, the
    // record says 118.76.
    const TDadosAbastecimentoCBC a = cbc.LeAbastecimento();
    EXPECT_TRUE(a.Valido);
    EXPECT_EQ(a.Bico, "01");
    EXPECT_EQ(a.Data, "10/12/2026");
    EXPECT_EQ(a.Hora, "14:35:07");
    EXPECT_DOUBLE_EQ(a.Litros, 20.512);
    EXPECT_DOUBLE_EQ(a.PrecoUnit, 5.79);
    EXPECT_DOUBLE_EQ(a.ValorTotal, 118.76);
    EXPECT_DOUBLE_EQ(a.Encerrante, 123477.301);
    const TDadosAbastecimentoCBC b = cbc.LeAbastecimentoFid2();  // totalizer at its own offset
    EXPECT_EQ(b.Bico, "02");
    EXPECT_DOUBLE_EQ(b.Encerrante, 65442.1);
    EXPECT_FALSE(cbc.LeAbastecimento().Valido);  // nothing more held
    cbc.AlteraPreco("01", 5.899, 3);
    EXPECT_DOUBLE_EQ(sim.lib.Funcao<double (*)(const char*)>("SimPreco")("01"), 5.899);
    sim.Falha(true);
    // A record is waiting while the link is down, so the invalid result below comes from the
    // failure and not from an empty queue.
    sim.Abastecimento("01", 1, 1, 1, 1);
    EXPECT_FALSE(cbc.Comunica());
    EXPECT_FALSE(cbc.LeAbastecimento().Valido);
    cbc.FechaSerial();

    // Carregar is a precondition: without it a call throws instead of returning false.
    TCompanytec naoCarregada;
    EXPECT_THROW(naoCarregada.Comunica(), dll::EDllErro);
}

TEST(ControlTech32, ConfigurationStatusAndDispensingTextsThroughTheStandIn) {
    dll::AdicionaPasta(QUENDOR_SIM_BOMBAS_DIR);
    TControlTech32 ct;
    ct.Carregar();
    dll::TBiblioteca sim;
    sim.Carregar("CONTROLTECH32.DLL");
    sim.Funcao<void (*)()>("SimCTReinicia")();
    // Both libraries are loaded by now, so the list is no longer needed and does not leak into
    // other tests.
    dll::LimpaPastas();

    EXPECT_NE(ct.StatusCom(), 0);  // not opened yet
    // These functions return 0 for success and another value for an error, unlike the true and
    // false of TCompanytec.
    ASSERT_EQ(ct.InicializaCom(1, "192.168.0.20", 0), 0);
    EXPECT_EQ(ct.StatusCom(), 0);
    EXPECT_EQ(ct.CommBusy(), 0);
    EXPECT_EQ(ct.SetLog(0), 0);
    std::string texto;
    EXPECT_EQ(ct.GetTensoes(texto), 0);

    // The decoder skips seven characters, reads four pairs, skips one character and reads four
    // more pairs. The x marks stand where it must not look.
    sim.Funcao<void (*)(int32_t, int32_t, const char*)>("SimCTDefineConfig")(1, 1, "xxxxxxx01020000x05060000");
    ASSERT_EQ(ct.GetConfig(1, 1, texto), 0);
    EXPECT_EQ(DecodificaConfigPosicao(texto),
              (std::vector<std::string>{"01", "02", "00", "00", "05", "06", "00", "00"}));
    EXPECT_NE(ct.GetConfig(7, 1, texto), 0);

    // The first character is the state and the digits after it are the count, so "A0002" is state
    // A with 2 dispensings.
    sim.Funcao<void (*)(int32_t, const char*)>("SimCTDefineStatus")(1, "A0002");
    ASSERT_EQ(ct.GetStatusBico(1, texto), 0);
    const TStatusBicoCT st = DecodificaStatusBico(texto);
    EXPECT_EQ(st.Estado, 'A');
    EXPECT_EQ(st.Abastecimentos, 2);
    EXPECT_NE(ct.GetStatusBico(9, texto), 0);

    //   1 o, 6 A, 7-10 register, 13-18 hhmmss, 19-24 ddmmyy, 25-26 decimals, 27-30 price,
    //   31-38 volume, 39-46 total (2 decimals), 47-54 totalizer (2 decimals)
    const std::string registro = std::string("o0001A0042xx") + "143507" + "101226" + "33" + "5790" + "00020512" +
                                 "00011876" + "12347730";
    sim.Funcao<void (*)(const char*)>("SimCTAdicionaAbastecimento")(registro.c_str());
    ASSERT_EQ(ct.GetAbastecimento(texto), 0);
    // The record put in has 54 characters, yet 91 come back, so the fields must be found by
    // position and not from the end.
    EXPECT_EQ(texto.size(), 91u);
    // The decimals "33" scale price and volume: 5790 gives 5.79 and 00020512 gives 20.512. Total
    // and totalizer have two fixed places: 00011876 gives 118.76. The year 26 is read as 2026.
    const TDadosAbastecimentoCT d = DecodificaAbastecimentoCT(texto);
    EXPECT_TRUE(d.Abastecimento);
    EXPECT_TRUE(d.Pendente);
    EXPECT_EQ(d.Registro, 42);
    EXPECT_DOUBLE_EQ(d.DataHora, rtl::EncodeDateTime(2026, 12, 10, 14, 35, 7, 0));
    EXPECT_DOUBLE_EQ(d.PrecoUnit, 5.79);
    EXPECT_DOUBLE_EQ(d.Litros, 20.512);
    EXPECT_DOUBLE_EQ(d.ValorTotal, 118.76);
    EXPECT_DOUBLE_EQ(d.Encerrante, 123477.30);
    // Reading leaves the record in place; it goes only when deleted by its register number, here
    // 42. A second deletion finds nothing and reports an error.
    EXPECT_EQ(ct.ApagaAbastecimento(42), 0);
    EXPECT_NE(ct.GetAbastecimento(texto), 0);  // none left
    EXPECT_NE(ct.ApagaAbastecimento(42), 0);

    // Decimals that are not digits count as 3; a short or garbled record is refused.
    std::string semCasas = registro;
    // Indexes 24 and 25 are positions 25 and 26 of the layout, which counts from 1.
    semCasas[24] = ' ';
    semCasas[25] = 'x';
    EXPECT_DOUBLE_EQ(DecodificaAbastecimentoCT(semCasas).PrecoUnit, 5.79);
    EXPECT_DOUBLE_EQ(DecodificaAbastecimentoCT(semCasas).Litros, 20.512);
    // Forty characters end inside the total, which takes positions 39 to 46.
    EXPECT_THROW(DecodificaAbastecimentoCT(registro.substr(0, 40)), rtl::EConvertError);
    std::string ruim = registro;
    // Index 30 is the first digit of the volume. A bad character in a value is refused, while one
    // in the decimals falls back to 3.
    ruim[30] = 'x';
    EXPECT_THROW(DecodificaAbastecimentoCT(ruim), rtl::EConvertError);

    EXPECT_EQ(ct.AutorizaAbastecimento(1), 0);
    // The price travels as text with its decimal comma and arrives unchanged.
    EXPECT_EQ(ct.AlteraPreco(1, "5,899"), 0);
    EXPECT_STREQ(sim.Funcao<const char* (*)(int32_t)>("SimCTPreco")(1), "5,899");
    sim.Funcao<void (*)(int32_t)>("SimCTFalhaComunicacao")(1);
    EXPECT_NE(ct.StatusCom(), 0);
    EXPECT_NE(ct.AutorizaAbastecimento(1), 0);
    // Closing succeeds even while the communication is failing.
    EXPECT_EQ(ct.FinalizaCom(), 0);
}

}  // namespace
