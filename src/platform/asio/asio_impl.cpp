// Asio and Beast are header-only by default, which would compile their whole
// implementation into every file that includes them. With separate
// compilation (see the compile definitions of domino_asio) they are compiled
// once, here, and every user of the library only sees declarations.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
