// quendor-tefsim [folder] [kind]: a simulated TEF manager on the folders
// Req and Resp under the folder (the working folder by default); kind 0 or 2
// dial-style, any other SiTef-style. It ends when its folder goes away, after
// an idle hour, or when stopped.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "sim/TefSim.h"

int main(int argc, char** argv) {
    const std::string pasta = argc > 1 ? argv[1] : std::filesystem::current_path().string();
    const int tipo = argc > 2 ? std::atoi(argv[2]) : 0;
    sim::TTefSim gp(pasta, tipo);
    size_t vistos = 0;
    auto ultimo = std::chrono::steady_clock::now();
    while (std::filesystem::exists(pasta) && std::chrono::steady_clock::now() - ultimo < std::chrono::hours(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const size_t agora = gp.Pedidos().size();
        if (agora != vistos) {
            vistos = agora;
            ultimo = std::chrono::steady_clock::now();
        }
    }
    return 0;
}
