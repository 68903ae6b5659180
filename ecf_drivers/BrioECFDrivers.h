#pragma once
// Makes every maker's driver of this folder available to the printer
// component's model switch. The program calls it once at start-up.
namespace ecf {
void RegistraDriversFabricantes();
}
