#!/usr/bin/env python3
"""Lists the functions of the C++ sources under a folder that are longer than a limit, longest first:
lines from the signature to the closing brace, lambdas and local blocks counted with their function.
Braces are counted with comments, strings and character literals blanked out.

    tools/long_functions.py src [150]
"""
import os, re, sys
limit = int(sys.argv[2]) if len(sys.argv) > 2 else 150
root = sys.argv[1]
def strip(text):
    out=[]; i=0; n=len(text)
    while i<n:
        c=text[i]
        if text.startswith('//',i):
            j=text.find('\n',i); j=n if j<0 else j; out.append(' '*(j-i)); i=j
        elif text.startswith('/*',i):
            j=text.find('*/',i+2); j=n if j<0 else j+2; out.append(re.sub(r'[^\n]',' ',text[i:j])); i=j
        elif text.startswith('R"',i):
            m=re.match(r'R"([^(]*)\(',text[i:]); end=')'+m.group(1)+'"'; j=text.find(end,i)+len(end)
            out.append(re.sub(r'[^\n]',' ',text[i:j])); i=j
        elif c=="'" and i>0 and text[i-1].isalnum():
            out.append(' '); i+=1
        elif c in '"\'':
            j=i+1
            while j<n and text[j]!=c:
                j+= 2 if text[j]=='\\' else 1
            out.append(' '*(j+1-i)); i=j+1
        else:
            out.append(c); i+=1
    return ''.join(out)
res=[]
for d,_,fs in os.walk(root):
    for f in fs:
        if not f.endswith(('.cpp','.h')): continue
        p=os.path.join(d,f); t=strip(open(p,encoding='utf-8').read())
        stack=[]  # (kind, startline, name)
        last=0  # index after last ; { }
        line=1
        for i,c in enumerate(t):
            if c=='\n': line+=1
            elif c=='{':
                head=t[last:i]; h=' '.join(head.split())
                infunc=any(k=='func' for k,_,_ in stack)
                if infunc: kind='inner'
                elif re.search(r'\b(class|struct|namespace|union|enum)\b',h) and not re.search(r'\)\s*(const)?\s*(override)?\s*$',h): kind='scope'
                elif ')' in h and not h.rstrip().endswith('=') and not re.match(r'^\s*(return|=)',h):
                    kind='func'
                else: kind='other'
                # start line: first non-blank line of head
                lead=head[:len(head)-len(head.lstrip())]
                sl=line-head.count('\n')+lead.count('\n')
                m=re.search(r'([~\w:]+(?:operator\s*\S+)?)\s*\(',h)
                stack.append((kind,sl,m.group(1) if m else h[:40]))
                last=i+1
            elif c=='}':
                if stack:
                    kind,sl,name=stack.pop()
                    if kind=='func':
                        res.append((line-sl+1,name,'%s:%d'%(os.path.relpath(p),sl)))
                last=i+1
            elif c==';':
                last=i+1
for n,name,where in sorted(res,reverse=True):
    if n>limit: print(n,name,where,sep='\t')
