#!/usr/bin/env bash
# Proximity tracing between phones, in the style of DP-3T.
#
# Every phone keeps a secret day key. From it, it derives the day's ephemeral
# identifiers (one per period of 15 minutes) and broadcasts them; nearby
# phones record what they hear. The next day the phone renews its key (the
# SHA-256 digest of the old one) and broadcasts new identifiers, unlinkable
# to the old ones. When someone tests positive, the day key of the day they
# were infectious is published; every phone derives that key's identifiers
# itself and compares them with what it heard. Nothing but the published key
# ever leaves a phone.
#
# Alice and Frank broadcast; Bob heard some of Alice's identifiers and some
# of Frank's, Carol only some of Frank's. Alice tests positive: Bob's phone
# finds the contacts, Carol's finds none.
#
# Usage: examples/dp3t_tracing.sh [path/to/korrin]   (default out/build/korrin)
#        SHOW_DOCUMENTS=1 examples/dp3t_tracing.sh   also prints every document,
#                                                    day keys included
#        SEED=text examples/dp3t_tracing.sh          every run seeded from the text,
#                                                    so the same keys every time
set -euo pipefail
# korrin, $work, party, show_step and without_values live in examples/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
step_width=46 output_width=18 # the columns of the step lines

# The fields of a document without their values, arrays of texts as their
# length (where lib.bash shows []): {ephemeral_ids:[97],secret_day_key}.
fields_of() {
    local doc quotes
    doc=$(cat "$1")
    while [[ $doc =~ \[(\"[^\"]*\",?)*\] ]]; do
        quotes=${BASH_REMATCH[0]//[^\"]/}
        doc=${doc/"${BASH_REMATCH[0]}"/"[$((${#quotes} / 2))]"}
    done
    without_values <<<"$doc"
}

# ids_of DOCUMENT FIRST COUNT: COUNT identifiers of a document, from the
# FIRST one, as JSON texts joined by commas.
ids_of() {
    sed -e 's/^.*"ephemeral_ids":\[//' -e 's/\].*$//' -e 's/,/\n/g' "$work/$1" |
        sed -n "$2,$(($2 + $3 - 1))p" | paste -sd, -
}

# What every phone is configured with: the public text that keys the
# derivation, and the length of a broadcast period in minutes.
settings='"broadcast_key":"broadcast key","epoch":15'

echo "Proximity tracing: Alice and Frank broadcast, Bob and Carol listen, Alice tests positive"

# 1, 2. Alice's and Frank's phones each draw a fresh day key from korrin's
# generator (a Lua one-liner). The key never leaves the phone.
for name in Alice Frank; do
    party "$( [ $name = Alice ] && echo 1 || echo 2 ). $name's phone draws its day key" \
        "$(echo $name | tr 'A-Z' 'a-z')-key.json" --lua <<'LUA'
print(JSON.encode({ secret_day_key = O.random(32) }))
LUA
done

# The phones' own documents: their day key and the settings.
for name in alice frank; do
    printf '{%s,%s}' "$(sed -e 's/^{//' -e 's/}$//' "$work/$name-key.json")" "$settings" \
        >"$work/$name-phone.json"
done

# 3, 4. Each phone derives today's identifiers: 1440 / 15 periods, counted
# from 0 up to and including 96, so 97 identifiers of 16 bytes.
today="rule check version 1.0.0
Scenario 'dp3t': today's identifiers
Given I have a 'base64' named 'secret day key'
Given I have a 'string' named 'broadcast key'
Given I have a 'number' named 'epoch'
When I create the ephemeral ids for today
Then print the 'ephemeral ids'"
party "3. Alice's phone broadcasts today's ids" alice-day1.json -a "$work/alice-phone.json" <<<"$today"
party "4. Frank's phone broadcasts today's ids" frank-day1.json -a "$work/frank-phone.json" <<<"$today"

# 5. The next day Alice's phone renews its day key and broadcasts the new
# day's identifiers; it keeps the new key for the day after.
party "5. Next day: Alice's phone renews its key" alice-day2.json -a "$work/alice-phone.json" <<'KOR'
rule check version 1.0.0
Scenario 'dp3t': a new day
Given I have a 'base64' named 'secret day key'
Given I have a 'string' named 'broadcast key'
Given I have a 'number' named 'epoch'
When I renew the secret day key to a new day
And I create the ephemeral ids for today
Then print the 'ephemeral ids'
And print the 'secret day key'
KOR

# The new day's identifiers have nothing in common with the old ones.
all_ids() { ids_of "$1" 1 97 | tr ',' '\n' | sort; }
echo "   day two's ids in common with day one's: $(comm -12 <(all_ids alice-day1.json) \
    <(all_ids alice-day2.json) | wc -l)"

# What the listening phones heard on day one: Bob was near Alice for an hour
# (4 periods) and near Frank for half an hour; Carol only near Frank.
printf '{"ephemeral_ids":[%s,%s],%s}' "$(ids_of alice-day1.json 33 4)" "$(ids_of frank-day1.json 60 2)" \
    "$settings" >"$work/bob-phone.json"
printf '{"ephemeral_ids":[%s],%s}' "$(ids_of frank-day1.json 10 3)" "$settings" >"$work/carol-phone.json"

# 6. Alice tests positive. Her day-one key is published in the list of
# infected keys that every phone downloads.
printf '{"list_of_infected":[%s]}' "$(sed -E 's/^\{"secret_day_key":(".*")\}$/\1/' "$work/alice-key.json")" \
    >"$work/published.json"
show_step "6. Alice's day-one key is published" published.json "$(fields_of "$work/published.json")"

# 7, 8. Each phone derives the identifiers of every published key and
# matches them with what it heard: the key is listed once per contact.
trace="rule check version 1.0.0
Scenario 'dp3t': tracing against the published list
Given I have a 'base64 array' named 'list of infected'
Given I have a 'base64 array' named 'ephemeral ids'
Given I have a 'string' named 'broadcast key'
Given I have a 'number' named 'epoch'
When I create the proximity tracing of infected ids
Then print the 'proximity tracing'"
party "7. Bob's phone traces" bob-traced.json -k "$work/published.json" -a "$work/bob-phone.json" <<<"$trace"
party "8. Carol's phone traces" carol-traced.json -k "$work/published.json" -a "$work/carol-phone.json" <<<"$trace"

contacts() { fields_of "$work/$1" | sed -E 's/^\{proximity_tracing:\[([0-9]+)\]\}$/\1/'; }
echo "Bob's phone: $(contacts bob-traced.json) contacts with an infected phone (a match)"
echo "Carol's phone: $(contacts carol-traced.json) contacts (a miss)"
