// The machine yardstick alone, for the benches written as scripts.
#include "metro.h"

int main()
{
    BancoMetro::stampa();
    return 0;
}
