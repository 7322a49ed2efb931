// trust-authority [--remove] FILE.pem: adds the certificate authority in FILE (PEM) to the current user's
// trusted root authorities in Windows' certificate store, as a company deploys its own authority, or removes
// it again. For tests/wine/tls under Wine; on Windows itself the system asks the user first.

#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const bool remove = argc == 3 && std::string(argv[1]) == "--remove";
    if (argc != 2 && !remove) {
        std::fprintf(stderr, "usage: trust-authority [--remove] FILE.pem\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::ifstream file(path, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                             CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        std::fprintf(stderr, "trust-authority: %s holds no PEM certificate\n", path);
        return 1;
    }
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                         &size, nullptr, nullptr);
    const HCERTSTORE root =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    PCCERT_CONTEXT added = nullptr;
    if (root == nullptr || !CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), size,
                                                             CERT_STORE_ADD_REPLACE_EXISTING, &added)) {
        std::fprintf(stderr, "trust-authority: the store refused it: error %lu\n", GetLastError());
        return 1;
    }
    // Removing goes through the certificate as the store holds it.
    if (remove && !CertDeleteCertificateFromStore(added)) {
        std::fprintf(stderr, "trust-authority: the store kept it: error %lu\n", GetLastError());
        return 1;
    }
    if (!remove)
        CertFreeCertificateContext(added);
    CertCloseStore(root, 0);
    return 0;
}
