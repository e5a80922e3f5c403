#!/usr/bin/env bash
# Every performance goal measured in one run, side by side with its yardstick,
# and printed as one table (figure, goal, met). Run by hand on a quiet machine;
# it takes about a quarter of an hour on two cores.
#
#   bench/metas.sh [kills] [start-up runs]
#
# Defaults: 50 kills of the SIGKILL harness, 60 start-ups of each program.
# Builds build-bench (Release, benchmarks and the kill harness) first. Needs
# valgrind (instruction counts) and Xvfb (the start-up on a display):
#   apt-get install valgrind xvfb
# PERMUTAL_BENCH_CARPETA keeps the generated databases between runs (the one
# with 1 000 000 stock rows takes a while to make); default /tmp/permutal-metas.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
muertes=${1:-50}
arranques=${2:-60}
b="$raiz/build-bench"
export PERMUTAL_BENCH_CARPETA=${PERMUTAL_BENCH_CARPETA:-/tmp/permutal-metas}
export QT_QPA_PLATFORM=offscreen
mkdir -p "$PERMUTAL_BENCH_CARPETA"
for p in valgrind Xvfb python3 sqlite3; do
  command -v "$p" >/dev/null || { echo "falta $p (apt-get install valgrind xvfb python3 sqlite3)" >&2; exit 2; }
done

cmake -S "$raiz" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPERMUTAL_BENCH=ON -DPERMUTAL_TESTS=ON >/dev/null
cmake --build "$b" --target bench_grabar bench_lista ventana_vacia permutal matar_grabar >/dev/null

res=$(mktemp -d)
trap 'rm -rf "$res"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT

echo "== the save: the program, the same statements on the bare engine, a save written for the engine (CPU)" >&2
"$b/bench/bench_grabar" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_out="$res/grabar.json" --benchmark_out_format=json >/dev/null 2>&1

echo "== the save: instructions per save (callgrind, 100 saves each)" >&2
for v in grabar crudo nativo; do
  for tam in "1000 100" "1000000 100" "1000 100000"; do
    n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*medirVeces*' \
          "$b/bench/bench_grabar" --instrucciones $v $tam 100 2>&1 | sed -n 's/.*Collected : //p')
    echo "$v ${tam/ /_} $n" >>"$res/instrucciones.txt"
  done
done

echo "== the list of 100 000 rows" >&2
"$b/bench/bench_lista" --benchmark_filter='/100000|BuscarAlEscribir' --benchmark_repetitions=3 \
  --benchmark_out="$res/lista.json" --benchmark_out_format=json >/dev/null 2>&1
"$b/bench/bench_lista" --memoria 100000 >"$res/memoria.txt" 2>/dev/null

echo "== start-up to the first frame, on a display ($arranques runs of each)" >&2
pantalla=:$((90 + RANDOM % 9))
Xvfb "$pantalla" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$pantalla QT_QPA_PLATFORM=xcb bash "$raiz/bench/arranque.sh" "$arranques" "$b" >"$res/arranque.txt" 2>/dev/null

echo "== the save under SIGKILL ($muertes kills)" >&2
bash "$raiz/bench/matar.sh" "$muertes" "$b/tests/matar_grabar" >"$res/matar.txt" 2>&1 || true
# The program's copy of the database with 1 000 stock rows (100 orders, 100 suppliers).
sqlite3 -readonly "$PERMUTAL_BENCH_CARPETA/GRABAR_100_100_programa.db" 'PRAGMA journal_mode;' >"$res/diario.txt" 2>&1 || true

python3 - "$res" <<'EOF'
import json, re, sys
res = sys.argv[1]

def medianas(archivo):
    m = {}
    for x in json.load(open(f"{res}/{archivo}"))["benchmarks"]:
        if x.get("aggregate_name") == "median":
            nombre = re.sub(r"/iterations:\d+", "", x["run_name"])
            m[nombre] = x
    return m

def us(x):
    f = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[x["time_unit"]]
    return x["cpu_time"] * f

g = medianas("grabar.json")
l = medianas("lista.json")
ins = {}
for linea in open(f"{res}/instrucciones.txt"):
    v, tam, n = linea.split()
    ins[(v, tam)] = int(n.replace(",", "")) / 100
tams = [("1000_100", "1000/100", "1 000 stock rows"), ("1000000_100", "1000000/100", "1 000 000 stock rows"),
        ("1000_100000", "1000/100000", "100 000 suppliers")]
filas = []

def fila(meta, figura, cumple):
    filas.append((meta, figura, "sí" if cumple else "**no**"))

def cpu(nombre, tam):
    return us(g[f"{nombre}/{tam}"])

r_cpu = [cpu("BM_Grabar", t) / cpu("BM_GrabarCrudo", t) for _, t, _ in tams]
r_ins = [ins[("grabar", k)] / ins[("crudo", k)] for k, _, _ in tams]
fila("save ≤ 1.2× the same statements on the bare engine (CPU; instructions)",
     " / ".join(f"{a:.2f}×" for a in r_cpu) + "; " + " / ".join(f"{a:.2f}×" for a in r_ins)
     + " (" + " / ".join(d for _, _, d in tams) + ")", max(r_cpu + r_ins) <= 1.2)
n_cpu = [cpu("BM_Grabar", t) / cpu("BM_GrabarNativo", t) for _, t, _ in tams]
n_ins = [ins[("grabar", k)] / ins[("nativo", k)] for k, _, _ in tams]
fila("save ≤ 2× a save written for the engine (CPU; instructions)",
     " / ".join(f"{a:.2f}×" for a in n_cpu) + "; " + " / ".join(f"{a:.2f}×" for a in n_ins)
     + " (" + " / ".join(f"{cpu('BM_Grabar', t):.0f} against {cpu('BM_GrabarNativo', t):.0f} µs" for _, t, _ in tams) + ")",
     max(n_cpu + n_ins) <= 2)
p_cpu = cpu("BM_Grabar", "1000000/100") / cpu("BM_Grabar", "1000/100")
p_ins = ins[("grabar", "1000000_100")] / ins[("grabar", "1000_100")]
fila("save flat from 1 000 to 1 000 000 stock rows, ≤ 1.2× (CPU; instructions)",
     f"{p_cpu:.2f}×; {p_ins:.2f}× (the engine's own save: {cpu('BM_GrabarNativo', '1000000/100') / cpu('BM_GrabarNativo', '1000/100'):.2f}×)",
     max(p_cpu, p_ins) <= 1.2)
c = us(g["BM_ComprobarProveedor/1000/100000"]) / us(g["BM_ComprobarProveedor/1000/100"])
s = cpu("BM_Grabar", "1000/100000") / cpu("BM_Grabar", "1000/100")
fila("100 000 suppliers ≤ 1.5× 100: the check; the save",
     f"{c:.2f}× ({us(g['BM_ComprobarProveedor/1000/100000']):.1f} against {us(g['BM_ComprobarProveedor/1000/100']):.1f} µs); {s:.2f}×",
     max(c, s) <= 1.5)
aciertos = [g[f"BM_Grabar/{t}"]["planes_hallados_%"] for _, t, _ in tams]
fila("repeated statement shapes served from the cache (hits)", " / ".join(f"{a:.1f} %" for a in aciertos), min(aciertos) >= 90)
diario = open(f"{res}/diario.txt").read().strip()
matar = open(f"{res}/matar.txt").read()
def cifra(clave):
    m = re.search(clave + r": (\d+)", matar)
    return int(m.group(1)) if m else -1
partidas, integridad, salidas = cifra("split orders"), cifra("integrity failures"), cifra("program exits other than the kill")
fila("write-ahead log, every commit synced, atomic under SIGKILL",
     f"journal_mode={diario}; {cifra('kills')} kills, {cifra('orders checked')} order checks: {partidas} split, {integridad} integrity failures, {salidas} other exits",
     diario == "wal" and partidas == 0 and integridad == 0 and salidas == 0)
lista = us(l["BM_ListaCarga/100000"]) / 1000
cruda = us(l["BM_LecturaCruda/100000"]) / 1000
fila("list of 100 000 rows ≤ 3× the bare engine reading them", f"{lista / cruda:.2f}× ({lista:.1f} against {cruda:.1f} ms)", lista / cruda <= 3)
m = re.search(r"pico (\d+) KiB", open(f"{res}/memoria.txt").read())
mib = int(m.group(1)) / 1024 if m else float("inf")
fila("list peak memory ≤ 64 MiB", f"{mib:.1f} MiB", mib <= 64)
cierre = us(l["BM_ListaCierre/100000"]) / 1000
fila("closing the list ≤ 20 ms", f"{cierre:.2f} ms", cierre <= 20)
teclas = max(us(x) for k, x in l.items() if k.startswith("BM_BuscarAlEscribir")) / 1000
fila("find-as-you-type ≤ 8 ms a keystroke, 100 000 rows (worst case)", f"{teclas:.2f} ms", teclas <= 8)
a = open(f"{res}/arranque.txt").read()
ratio = float(re.search(r"ratio of the medians: ([\d.]+)x", a).group(1))
medianas_a = re.findall(r"/ ([\d.]+) /", a)
fila("start-up to the first frame ≤ 1.25× a bare Qt window (Xvfb)",
     f"{ratio:.2f}× ({medianas_a[1]} against {medianas_a[0]} ms, medians)", ratio <= 1.25)

print("| goal | measured | met |")
print("|---|---|---|")
for f in filas:
    print("| " + " | ".join(f) + " |")
print()
print("| the save, each side | " + " | ".join(d for _, _, d in tams) + " |")
print("|---|---|---|---|")
for nombre, texto in (("BM_Grabar", "the program (CPU, µs)"), ("BM_GrabarCrudo", "its statements on the bare engine"),
                      ("BM_GrabarNativo", "written for the engine")):
    print(f"| {texto} | " + " | ".join(f"{cpu(nombre, t):.0f}" for _, t, _ in tams) + " |")
for v, texto in (("grabar", "the program (instructions)"), ("crudo", "its statements on the bare engine"),
                 ("nativo", "written for the engine")):
    print(f"| {texto} | " + " | ".join(f"{ins[(v, k)] / 1e6:.2f} M" for k, _, _ in tams) + " |")
EOF
