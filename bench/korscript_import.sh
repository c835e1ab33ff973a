#!/usr/bin/env bash
# A DATA document of just under 2,048,000 bytes imported by one Given statement and printed
# back by one Then statement, whole runs of korrin: the median wall time of several runs and
# the instructions callgrind counts, for five shapes of table: a string array, a base64
# array, a hex array, a dictionary of records of five texts and a dictionary of hex
# dictionaries.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-9}

# 35,900 texts such as "participant 000123 with a key of hex 0123456789abcdef".
awk 'BEGIN {
    printf "{\"list\":["
    for (i = 0; i < 35900; i++)
        printf "%s\"participant %06d with a key of hex 0123456789abcdef\"", (i ? "," : ""), i
    printf "]}"
}' >"$work/strings.json"

# random_texts ALPHABET SEED: 34,000 texts of 56 characters drawn from ALPHABET by a linear
# congruential generator started at SEED, as a JSON list.
random_texts() {
    awk -v a="$1" -v x="$2" 'BEGIN {
        n = length(a)
        printf "{\"list\":["
        for (i = 0; i < 34000; i++) {
            t = ""
            for (k = 0; k < 56; k++) { x = (x * 1103515245 + 12345) % 2147483648; t = t substr(a, int(x / 65536) % n + 1, 1) }
            printf "%s\"%s\"", (i ? "," : ""), t
        }
        printf "]}"
    }'
}

# 34,000 base64 texts of 42 bytes each (56 characters, no padding) and 34,000 hex texts of 28
# bytes each (56 digits).
random_texts ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ 12345 >"$work/base64.json"
random_texts 0123456789abcdef 777 >"$work/hex.json"

# 20,000 records of five short text fields, written with their keys in order.
awk 'BEGIN {
    printf "{\"people\":{"
    for (i = 0; i < 20000; i++)
        printf "%s\"r%05d\":{\"city\":\"Town%03d\",\"last\":\"S%05d\",\"mail\":\"u%05d@x.io\",\"name\":\"N%05d\",\"tel\":\"555%06d\"}", (i ? "," : ""), i, i % 977, i * 7 % 99991, i, i, i * 13
    printf "}}"
}' >"$work/records.json"

# 20,000 entries, each a dictionary of an 8-byte and a 16-byte hex text.
awk 'BEGIN {
    printf "{\"people\":{"
    for (i = 0; i < 20000; i++)
        printf "%s\"p%05d\":{\"id\":\"%016x\",\"key\":\"%08x%024x\"}", (i ? "," : ""), i, i * 7919, i, i * 104729
    printf "}}"
}' >"$work/dictionaries.json"

printf "Given I have a 'string array' named 'list'\nThen print the 'list'\n" >"$work/strings.kor"
printf "Given I have a 'base64 array' named 'list'\nThen print the 'list'\n" >"$work/base64.kor"
printf "Given I have a 'hex array' named 'list'\nThen print the 'list'\n" >"$work/hex.kor"
printf "Given I have a 'string dictionary' named 'people'\nThen print the 'people'\n" \
    >"$work/records.kor"
printf "Given I have a 'hex dictionary' named 'people'\nThen print the 'people'\n" \
    >"$work/dictionaries.kor"

echo "  import and print of a DATA document (wall: median of $runs runs; instructions: callgrind):"
for shape in strings base64 hex records dictionaries; do
    run=("$korrin" -c debug=0 -a "$work/$shape.json" "$work/$shape.kor")
    "${run[@]}" >"$work/out.json"
    cmp -s "$work/out.json" <(cat "$work/$shape.json"; echo) || {
        echo "$shape: the printed document differs from DATA" >&2
        exit 1
    }
    size=$(wc -c <"$work/$shape.json")
    line=$(printf '    %-13s %8d bytes %8s ms' "$shape" "$size" "$(in_ms "$(median_ns quiet "${run[@]}")" 1)")
    if have_valgrind; then line="$line $(callgrind_count "${run[@]}") instructions"; fi
    echo "$line"
done
have_valgrind || echo "  valgrind not installed: instruction counts skipped"
