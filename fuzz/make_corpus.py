#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into corpus/<target>/: small hand-made examples of each
input, valid ones and a few near misses. The files are kept in the repository; run this again only
to change them."""
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# ---- discs -------------------------------------------------------------------------------------

def plain_disc(names_sjis=False):
    """A tiny GameCube disc: the header, a file table at 0x600 and file data from 0x800."""
    disc = bytearray(0x900)
    disc[0:6] = b"GTVE01"
    disc[7] = 1
    disc[0x1C:0x20] = bytes.fromhex("C2339F3D")  # GameCube magic word
    disc[0x20:0x30] = b"Sample disc\0\0\0\0\0"
    # root, folder "files" (entries 1..3), file "a.txt" in it, a nested folder "deep", file "b.bin".
    names = [b"files", "ゲーム.txt".encode("shift_jis") if names_sjis else b"a.txt", b"deep", b"b.bin"]
    string_table = b""
    offsets = []
    for name in names:
        offsets.append(len(string_table))
        string_table += name + b"\0"
    entries = [
        (1, 0, 0, 5),                 # root: 5 entries
        (1, offsets[0], 0, 4),        # files/ up to entry 4
        (0, offsets[1], 0x800, 12),   # files/a.txt
        (1, offsets[2], 1, 4),        # files/deep/ (empty)
        (0, offsets[3], 0x80C, 0x40), # b.bin
    ]
    table = b"".join(struct.pack(">II I", (kind << 24) | name, word4, word8) for kind, name, word4, word8 in entries)
    table += string_table
    disc[0x424:0x42C] = struct.pack(">II", 0x600, len(table))
    disc[0x600:0x600 + len(table)] = table
    disc[0x800:0x80C] = b"hello, disc\n"
    disc[0x80C:0x84C] = bytes(range(0x40))
    return bytes(disc)


def ciso(block_size, map_bits, blocks, cut=0, nkit=False):
    header = bytearray(32768)
    header[0:4] = b"CISO"
    header[4:8] = struct.pack("<I", block_size)
    for i, bit in enumerate(map_bits):
        header[8 + i] = bit
    data = b"".join(bytes([(n * 7 + i) & 0xFF for i in range(block_size)]) for n in range(blocks))
    image = bytes(header) + data
    if cut:
        image = image[:-cut]
    if nkit:
        image += b"NKIT  v2" + bytes(12) + bytes.fromhex("0A1B2C3D")
    return image


disc = plain_disc()
put("file_table", "plain-disc", disc)
put("file_table", "shift-jis-names", plain_disc(names_sjis=True))
put("file_table", "no-table", disc[:0x424])
put("disc_header", "plain-disc", disc)
put("disc_header", "nkit-marker", disc[:512] + b"NKIT" + disc[516:])
put("disc_header", "ciso", ciso(2048, [1, 0, 1], 2))
put("ciso_stream", "two-of-three-blocks", ciso(2048, [1, 0, 1], 2))
put("ciso_stream", "cut-short-nkit", ciso(4096, [1, 1], 2, cut=1000, nkit=True))
put("ciso_stream", "first-block-absent", ciso(2048, [0, 0, 1], 1))
put("ciso_stream", "nkit", ciso(2048, [1, 1], 2, nkit=True))
put("disc_header", "ciso-nkit", ciso(2048, [1, 1], 2, nkit=True))

# ---- .bti pictures -----------------------------------------------------------------------------

def bti(fmt, width, height, data):
    header = bytearray(32)
    header[0] = fmt
    header[2:4] = struct.pack(">H", width)
    header[4:6] = struct.pack(">H", height)
    header[28:32] = struct.pack(">I", 32)
    return bytes(header) + data

put("bti", "i4-8x8", bti(0, 8, 8, bytes(range(32))))
put("bti", "ia8-4x4", bti(3, 4, 4, bytes(range(32))))
put("bti", "rgb5a3-5x3", bti(5, 5, 3, bytes(range(64))))
put("bti", "rgba8-4x4", bti(6, 4, 4, bytes(range(64))))
put("bti", "cmpr-8x8", bti(14, 8, 8, bytes((i * 37) & 0xFF for i in range(32))))
put("bti", "palette-refused", bti(8, 4, 4, bytes(32)))

# ---- JSON, the settings answer, the release file -----------------------------------------------

put("json", "object", '{"a": [1, -2.5e3, true, false, null], "b": {"c": "d\\u00e9\\n"}, "": 0}')
put("json", "nested", "[" * 20 + "]" * 20)
put("json", "numbers", "[0, -0, 1e308, 2.2250738585072014e-308, 0.1, 12345678901234567890]")
settings = ('{"groups":[{"id":1,"name":"Display","rows":[{"row":1,"label":"Window","help":"How the game shows",'
            '"value":"Full screen","section":"Screen","current":1,"options":["Window","Full screen"]},'
            '{"row":2,"label":"Reset","help":"","value":"","action":true,"enabled":false,"picker":3}]}],'
            '"texturePacks":{"active":"Sharper Fields","installed":["Sharper Fields"]},'
            '"hdModels":[{"row":1,"name":"Hero","installed":true,"enabled":true}],'
            '"message":"Saved.","messageError":false}')
put("game_settings", "answer", "game log line\n" + settings + "\n")
put("game_settings", "error-answer", '{"groups":[],"message":"No such row.","messageError":true}')
put("game_settings", "log-only", "starting\n[warn] nothing to say\n")
release = ('{"version": "0.4.1", "date": "2026-12-01", "url": "https://project-vantrel.example/download",'
           ' "packages": {"win64": {"file": "ProjectVantrel-0.4.1-win64.zip",'
           ' "sha256": "' + "ab" * 32 + '"}}, "notes": ["Faster installs.", "\\u0007Bell", ""]}')
put("release_file", "latest", release)
put("release_file", "other-site", '{"version": "9.9.9", "url": "https://elsewhere.example/x"}')
put("release_file", "no-version", '{"url": "https://project-vantrel.example/"}')

# ---- online codes, addresses and online.conf ---------------------------------------------------

SYMBOLS = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def code(kind, tag, entries):
    body = bytes([0x10 | kind]) + struct.pack(">I", tag) + bytes([len(entries)]) + b"".join(entries)
    body += struct.pack(">H", crc16(body))
    bits = "".join(f"{b:08b}" for b in body)
    bits += "0" * (-len(bits) % 5)
    symbols = "".join(SYMBOLS[int(bits[i:i + 5], 2)] for i in range(0, len(bits), 5))
    return "-".join(symbols[i:i + 4] for i in range(0, len(symbols), 4))


ipv4 = bytes([0x11, 198, 51, 100, 4]) + struct.pack(">H", 47800)
same_address = bytes([0x23]) + struct.pack(">H", 47801)
ipv6 = bytes([0x34]) + bytes.fromhex("20010db8000000000000000000000001") + struct.pack(">H", 47800)
put("online_code", "join", code(1, 0x01020304, [ipv4, same_address, ipv6]))
put("online_code", "reply", code(2, 0xCAFEBABE, [ipv4]))
put("online_code", "room", "KX7-Q2M")
put("online_code", "lower-case-spaced", code(1, 7, [ipv4]).lower().replace("-", " "))
for name, text in [("host-code", "host-code"), ("host-code-port", "host-code:47801"), ("host", "host:47802"),
                   ("join-address", "join:192.168.001.020:47800"), ("join-code", "join-code:KX7-Q2M"),
                   ("address", " 10.0.0.7 "), ("bad-port", "join:10.0.0.7:80")]:
    put("online_option", name, text)
put("online_conf", "full", "# online games\njoin_address = 192.168.1.20\njoin_port = 47801\nhost_port = 47802\n"
    "join_codes = off\nstun = stun.example:3478,other.example:19302\nrouter_port = on\nsave = friend\n")
put("online_conf", "broken-lines", "join_port = 80\nhost_port=\nsave = someone\r\njoin_address = 300.1.1.1\n=\n")

# ---- launcher.conf: key, value, then the file --------------------------------------------------

put("launcher_conf", "replace", "update_check\noff\n# Project Vantrel launcher settings.\nupdate_check = on\n"
    "shortcuts = added\nupdate_check = later\n")
put("launcher_conf", "new-file", "shortcuts\ndeclined\n")
put("launcher_conf", "refused-key", "#key\nvalue\nshortcuts = added\r\n")

# ---- Steam's files -----------------------------------------------------------------------------

def vdf_text(name, value):
    return b"\x01" + name + b"\0" + value + b"\0"


def vdf_int(name, value):
    return b"\x02" + name + b"\0" + struct.pack("<i", value)


entry = (b"\x00" + b"0\0" + vdf_int(b"appid", -123456) + vdf_text(b"AppName", b"Some Game") +
         vdf_text(b"Exe", b'"/games/some/game"') + vdf_int(b"IsHidden", 0) +
         b"\x07" + b"LastPlayTime\0" + bytes(8) + b"\x00" + b"tags\0" + vdf_text(b"0", b"favourite") + b"\x08" +
         b"\x08")
put("binary_vdf", "one-shortcut", b"\x00shortcuts\0" + entry + b"\x08\x08")
put("binary_vdf", "empty-list", b"\x00shortcuts\0\x08\x08")
put("binary_vdf", "cut-short", (b"\x00shortcuts\0" + entry)[:-3])
put("text_vdf", "loginusers", '"users"\n{\n\t"76561190000000000"\n\t{\n\t\t"AccountName"\t\t"player"\n'
    '\t\t"MostRecent"\t\t"1"\n\t\t"PersonaName"\t\t"Pl\\"ayer"\n\t}\n}\n// comment\n')
put("text_vdf", "unclosed", '"a" { "b" { "c" "d" }')

# ---- downloads: the zip directory and the tar listing ------------------------------------------

buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
    archive.writestr("Project Vantrel/corvel-launcher.exe", b"launcher")
    archive.writestr("Project Vantrel/readme.txt", b"hello")
    link = zipfile.ZipInfo("Project Vantrel/link")
    link.external_attr = (0o120777 << 16)
    archive.writestr(link, b"target")
put("zip_directory", "download", buffer.getvalue())
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w") as archive:
    archive.writestr("../outside.txt", b"x")
put("zip_directory", "leaves-its-folder", buffer.getvalue())
put("tar_listing", "listing",
    "drwxr-xr-x  0 player player       0 Dec 13 05:00 Project Vantrel/\n"
    "-rwxr-xr-x  0 player player  1048576 Dec 13 05:00 Project Vantrel/corvel-launcher.exe\n"
    "lrwxrwxrwx  0 player player       0 Dec 13 05:00 Project Vantrel/link -> /etc/passwd\n"
    "hrw-r--r--  0 player player       0 Dec 13 05:00 Project Vantrel/hard link to Project Vantrel/a\n")
put("tar_listing", "odd-sizes", "-rw-r--r-- 0 a b 99999999999999999999 Jan 1 1970 big\n\n-rw 1 a b x y\n")

# ---- desktop entries: a launcher path, an icon path, then an entry -----------------------------

put("desktop_entry", "entry", "/games/Project Vantrel/corvel-launcher.exe\n/games/icon.png\n[Desktop Entry]\n"
    "Type=Application\nName=Project Vantrel\nExec=\"/games/Project Vantrel/corvel-launcher.exe\"\n"
    "X-Project-Vantrel-Launcher=/games/Project\\sVantrel/corvel-launcher.exe\n")
put("desktop_entry", "escapes", "/home/p/back\\slash \"quote\" $dollar `tick`/x.exe\n\n"
    "X-Project-Vantrel-Launcher=\\\\a\\n\\t\\r\\q\n")
