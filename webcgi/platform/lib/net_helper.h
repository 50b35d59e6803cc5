// Network helper stand-in of the recorder platform's network library: what the handlers ask of
// the recorder's own network interfaces.
#pragma once

// 1 when the recorder has an IPv6 address beyond the loopback and link-local ones (a global,
// site or unique-local address on any interface but "lo"), else 0. Read from the kernel's list of
// IPv6 addresses, "/proc/net/if_inet6" (through the sandbox root).
int net_is_haveipv6();
