#pragma once

#include <array>
#include <string_view>

namespace quorza {

// The airports whose ground plans the program ships, sorted. The plan generator reads the same list.
inline constexpr std::array<std::string_view, 456> AIRPORTS_GEOMETRY_IATA_LIST = {
    "AAL", "ABV", "ACC", "ACY", "ADB", "ADL", "AEP", "AER", "AES", "AGP", "AHO", "AKL", "ALA", "ALB", "ALG",
    "ALP", "AMD", "AMM", "AMS", "ANC", "ARN", "ATH", "ATL", "AUA", "AUH", "AUS", "AYT", "BAH", "BCN", "BDL",
    "BEG", "BEL", "BEN", "BEY", "BFI", "BFS", "BGI", "BGO", "BGW", "BGY", "BHX", "BIO", "BJV", "BKI", "BKK",
    "BLL", "BLQ", "BLR", "BMA", "BNA", "BNE", "BOD", "BOG", "BOJ", "BOM", "BOO", "BOS", "BRE", "BRI", "BRS",
    "BRU", "BSB", "BSR", "BTS", "BUD", "BUF", "BUR", "BWI", "BWN", "CAI", "CAN", "CBR", "CCS", "CCU", "CDG",
    "CEK", "CEN", "CFU", "CGH", "CGK", "CGN", "CGR", "CHC", "CIA", "CKG", "CKY", "CLE", "CLT", "CMB", "CMN",
    "CNF", "CNS", "CNX", "CPH", "CPT", "CRL", "CTA", "CTG", "CTS", "CTU", "CUN", "CUR", "DAC", "DAL", "DBV",
    "DCA", "DEL", "DEN", "DFW", "DJE", "DKR", "DLM", "DME", "DMK", "DMM", "DOH", "DOK", "DRS", "DRW", "DTM",
    "DTW", "DUB", "DUR", "DUS", "DWC", "DXB", "DYU", "EBL", "EDI", "EIN", "EMA", "EMD", "ENU", "ESB", "ETZ",
    "EVN", "EWR", "EZE", "FAE", "FAO", "FCO", "FDF", "FKB", "FLL", "FLR", "FMM", "FMO", "FNA", "FNC", "FOR",
    "FPO", "FRA", "GBE", "GDL", "GDN", "GIG", "GLA", "GND", "GOA", "GOI", "GOJ", "GRO", "GRU", "GUA", "GUM",
    "GVA", "GYD", "GYE", "HAJ", "HAM", "HAN", "HAV", "HBA", "HBE", "HER", "HGH", "HGS", "HHN", "HKG", "HKT",
    "HND", "HNL", "HOU", "HRE", "HRG", "HTY", "HYD", "IAD", "IAH", "IBZ", "ICN", "IKT", "IND", "ISB", "IST",
    "ITM", "JED", "JFK", "JHB", "JNB", "KAN", "KBP", "KBS", "KCH", "KEF", "KEN", "KGD", "KHH", "KHI", "KHV",
    "KIV", "KIX", "KMG", "KMI", "KNO", "KOJ", "KRK", "KRR", "KRT", "KTM", "KTW", "KUL", "KWI", "LAD", "LAO",
    "LAS", "LAX", "LBA", "LBB", "LBC", "LCA", "LED", "LEI", "LEJ", "LGA", "LGB", "LGG", "LGK", "LGW", "LHE",
    "LHR", "LIN", "LIS", "LJU", "LLA", "LOS", "LPL", "LTN", "LUX", "LWO", "LXS", "LYS", "MAA", "MAD", "MAH",
    "MAN", "MBA", "MCI", "MCO", "MDT", "MDW", "MED", "MEL", "MEM", "MEX", "MFM", "MIA", "MID", "MIR", "MJV",
    "MKE", "MLA", "MLE", "MMX", "MNL", "MRS", "MRU", "MRV", "MSP", "MSQ", "MSY", "MTY", "MUC", "MVD", "MXP",
    "MYJ", "NAN", "NAP", "NAS", "NBE", "NBO", "NCE", "NCL", "NGO", "NGS", "NKG", "NRN", "NRT", "NTE", "NUE",
    "NYO", "OAK", "ODS", "OKA", "OKC", "OLB", "ONT", "OOL", "OPO", "ORD", "ORF", "ORY", "OSL", "OTP", "OUL",
    "OVB", "OVD", "PBI", "PDL", "PDX", "PEK", "PEN", "PER", "PEW", "PHC", "PHL", "PHX", "PIK", "PIT", "PLZ",
    "PMI", "PMO", "PNH", "PNQ", "POA", "POZ", "PPT", "PRG", "PRN", "PSA", "PTP", "PTY", "PUJ", "PUS", "PVG",
    "PXO", "RAK", "RBA", "RDU", "REC", "RHO", "RIC", "RIX", "RKT", "RLG", "ROB", "ROV", "RSW", "RTM", "RUH",
    "RUN", "SAL", "SAN", "SAT", "SAW", "SCL", "SCQ", "SEA", "SFO", "SGN", "SHA", "SHJ", "SIN", "SIP", "SJC",
    "SJJ", "SJO", "SJU", "SKG", "SKP", "SLC", "SMF", "SNA", "SOF", "SPU", "SRQ", "SSH", "STL", "STN", "STR",
    "SUB", "SUF", "SVG", "SVO", "SVQ", "SVX", "SXB", "SXF", "SYD", "SYR", "SZG", "SZX", "TBS", "TGD", "TIA",
    "TIP", "TIV", "TLL", "TLS", "TLV", "TNR", "TOS", "TPA", "TPE", "TPS", "TRD", "TRF", "TRN", "TSA", "TSE",
    "TSF", "TSV", "TUN", "TXL", "UIO", "URT", "USM", "VAR", "VCE", "VCP", "VCV", "VGO", "VIE", "VIX", "VKO",
    "VLC", "VNO", "VRN", "WAW", "WDH", "WLG", "WRO", "WYE", "XIY", "XMN", "XRY", "YEG", "YHZ", "YOW", "YUL",
    "YVR", "YWG", "YYC", "YYZ", "ZAG", "ZRH",
};

} // namespace quorza
