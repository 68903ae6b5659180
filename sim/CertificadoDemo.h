#pragma once
// The demo station's certificates, kept in a folder of the demo from one start to the next: a
// certification authority, the server's and the station's certificate (the company's CNPJ,
// serial 0DE40001). The station's one is put in the certificate store of the current user,
// under the demo's password, where the till finds it to sign its NFC-e and Bloco X files.
#include <string>

#include "sim/SoapHttpsServer.h"

namespace sim {

struct TCertificadosDemo {
    TCertificadoTeste AC, Servidor, Estacao;
};

inline constexpr const char* kSenhaCertificadoDemo = "quendor-demo";
inline constexpr const char* kArquivoCertificadoDemo = "quendor-demo.pfx";

// Read from `pasta` (ending in '/'), or made and kept there when any is missing; the second
// value says whether they could be kept.
TCertificadosDemo CertificadosDemo(const std::string& pasta, const std::string& cnpj, bool* guardados = nullptr);

// The station's certificate in the user's store; with `substituir` false, one already there is
// left as it stands. False when it could not be written.
bool InstalaCertificadoDemo(const TCertificadoTeste& estacao, bool substituir);

}  // namespace sim
